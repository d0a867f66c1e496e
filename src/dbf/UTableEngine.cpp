/*
 * Presents a table file and its memo file as one dataset with a single current record. open()
 * builds the list of usable fields and moves to the first live record; the field getters and
 * setters then work on the buffer m_rec, not on the file. Writing goes append(), setters, post(),
 * and the setters and post() refuse any state but Insert. Memo fields hold only a block number in
 * the record, so their contents pass through m_memo.
 */
#include "dbf/UTableEngine.h"

#include "dbf/TDbfError.h"

#include <QDir>

#include <algorithm>

namespace quillmark::dbf {

TTableEngine::TTableEngine() = default;

TTableEngine::~TTableEngine()
{
    try {
        close();
    } catch (...) {
        // nothing to report to from a destructor
    }
}

// Without a folder the table name is used as it stands, so a relative name follows the current
// directory.
QString TTableEngine::fullPath() const
{
    if (m_folder.isEmpty())
        return m_tableName;
    return QDir(m_folder).filePath(m_tableName);
}

// Replaces a file already at that path with an empty table. The dataset stays closed until open()
// is called.
void TTableEngine::createTable()
{
    if (isOpen())
        close();
    std::vector<TDbfField> fields;
    fields.reserve(size_t(m_defs.count()));
    for (const TDbfFieldDef& def : m_defs.items())
        fields.push_back(TFieldDefs::descriptorFor(def));
    TTableFile::create(fullPath(), fields);
}

// Creates the table from the field definitions when the file is missing. The state stays Inactive
// until the table and any memo file are open, so the failure paths before that close the table
// themselves.
void TTableEngine::open()
{
    close();
    const QString path = fullPath();
    if (!QFileInfo::exists(path))
        createTable();
    m_table.setPath(path);
    m_table.open(m_onMessage);

    std::vector<TField> list;
    const auto& descs = m_table.fields();
    for (size_t i = 0; i < descs.size(); ++i) {
        // Unknown types get no entry, but desc keeps the position in the file: descriptors C,
        // unknown, N give two entries with desc 0 and 2.
        if (!descs[i].isKnown())
            continue;
        // findField() ignores letter case, so two names differing only in case could not be told
        // apart.
        for (const TField& f : list)
            if (f.name.compare(descs[i].name, Qt::CaseInsensitive) == 0) {
                m_table.close();
                throw TDbfError(QStringLiteral("Duplicate field name '%1'").arg(descs[i].name));
            }
        list.push_back(TField{int(i), descs[i].name, descs[i].dataType()});
    }
    const bool memo = std::any_of(list.begin(), list.end(),
                                  [&](const TField& f) { return descs[size_t(f.desc)].isMemo(); });
    if (memo) {
        try {
            m_memo.open(TMemoFile::memoPathFor(path), m_table.memoLayout());
        } catch (...) {
            m_table.close();
            throw;
        }
    }
    m_fieldList = std::move(list);

    m_codec.takeUserFormats();
    m_rec = QByteArray(m_table.recordSize(), ' ');
    // first() refuses an inactive dataset, so the state changes before the call. The buffer must
    // have its full size by then too, because seekLive() reads straight into it.
    m_state = TState::Browse;
    first();
}

// Closes both files even when the first one fails, then rethrows the first error. The state is
// reset beforehand, so the dataset counts as inactive whatever happens.
void TTableEngine::close()
{
    if (m_state == TState::Inactive && !m_table.isOpen())
        return;
    m_state = TState::Inactive;
    m_fieldList.clear();
    m_eof = true;
    std::exception_ptr failure;
    try {
        m_memo.close();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        m_table.close();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Loads the first live record at or after from; a blank in byte 0 marks a record as live. With
// records 0 and 1 deleted, seekLive(0) stops at 2. A short read ends the search like the end of
// the table, leaving a blank buffer and m_eof set.
void TTableEngine::seekLive(quint32 from)
{
    const quint32 count = m_table.recordCount();
    for (quint32 i = from; i < count; ++i) {
        if (!m_table.readRecord(i, m_rec.data()))
            break;
        if (m_rec[0] == ' ') {
            m_current = i;
            m_eof = false;
            return;
        }
    }
    m_current = count;
    m_eof = true;
    m_rec.fill(' ');
}

void TTableEngine::first()
{
    if (m_state == TState::Inactive)
        throw TDbfError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_state = TState::Browse;
    seekLive(0);
}

// Drops a record begun with append() but not posted. append() leaves m_current alone, so the move
// starts from the record that was current before it.
void TTableEngine::next()
{
    if (m_state == TState::Inactive)
        throw TDbfError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_state = TState::Browse;
    if (!m_eof)
        seekLive(m_current + 1);
}

void TTableEngine::append()
{
    if (m_state == TState::Inactive)
        throw TDbfError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_rec.fill(' ');
    // Binary fields start as no value (zero bytes); spaces there would read as a number.
    for (const TDbfField& f : m_table.fields())
        if (f.isBinary())
            TFieldCodec::clear(f, m_rec);
    m_state = TState::Insert;
}

// Goes back to the first live record, not to the one that was current before append(). Outside
// Insert it does nothing.
void TTableEngine::cancel()
{
    if (m_state == TState::Insert)
        first();
}

// Writes the buffer as a new last record and makes it the current one. If the append throws, the
// state is still Insert.
void TTableEngine::post()
{
    if (m_state != TState::Insert)
        throw TDbfError(QStringLiteral("Dataset not in edit or insert mode"));
    m_rec[0] = ' ';
    if (m_table.hasWideDescriptors()) {
        // Numbering comes before appendRecord() because it works on the buffer that is about to be
        // written.
        for (TDbfField& f : m_table.fields())
            TFieldCodec::numberAutoInc(f, m_rec);
    }
    m_table.appendRecord(m_rec.constData());
    m_current = m_table.recordCount() - 1;
    m_eof = false;
    m_state = TState::Browse;
}

// Also what a closed dataset answers for any index, since close() empties the field list.
void TTableEngine::outOfBounds(int index)
{
    throw TDbfError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString TTableEngine::fieldName(int index) const
{
    // Called only for its range check; the result is not needed.
    descOf(index);
    return m_fieldList[size_t(index)].name;
}

int TTableEngine::fieldType(int index) const
{
    descOf(index);
    return m_fieldList[size_t(index)].dataType;
}

int TTableEngine::fieldSize(int index) const
{
    const TDbfField& f = descOf(index);
    return f.type == 'C' ? f.length : 0;
}

int TTableEngine::findField(const QString& name) const
{
    for (size_t i = 0; i < m_fieldList.size(); ++i)
        if (m_fieldList[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Gives a memo's stored bytes, or the UTF-8 form of the text for other fields. fieldText() hands
// memos back here, so each of the two must keep handling its own kind or they would call each
// other endlessly.
QByteArray TTableEngine::fieldBytes(int index) const
{
    const TDbfField& f = descOf(index);
    if (!f.isMemo())
        return fieldText(index).toUtf8();
    const quint32 block = TFieldCodec::memoBlock(f, m_rec);
    return block == 0 ? QByteArray() : const_cast<TMemoFile&>(m_memo).read(block);
}

bool TTableEngine::fieldIsNull(int index) const
{
    const TDbfField& f = descOf(index);
    // A memo is read in full to answer this, so a block number that leads to no data also counts
    // as null.
    if (f.isMemo())
        return fieldBytes(index).isEmpty();
    return m_codec.isNull(f, m_rec);
}

QString TTableEngine::fieldText(int index) const
{
    const TDbfField& f = descOf(index);
    if (f.isMemo())
        return QString::fromUtf8(fieldBytes(index));
    return m_codec.text(f, m_rec);
}

bool TTableEngine::fieldWholeNumber(int index, qint64& value) const
{
    return TFieldCodec::wholeNumber(descOf(index), m_rec, value);
}

bool TTableEngine::fieldDate(int index, QDate& value) const
{
    return TFieldCodec::date(descOf(index), m_rec, value);
}

void TTableEngine::setFieldBytes(int index, const QByteArray& data)
{
    const TDbfField& f = descOf(index);
    if (!f.isMemo()) {
        setFieldText(index, QString::fromUtf8(data));
        return;
    }
    // Checked before the memo is written: m_memo.write() adds to the file at once, ahead of the
    // record that will point to it. An empty value adds nothing and stores block 0.
    if (m_state != TState::Insert)
        throw TDbfError(QStringLiteral("Dataset not in edit or insert mode"));
    TFieldCodec::storeRightAligned(f, QString::number(m_memo.write(data)), m_rec);
}

void TTableEngine::setFieldText(int index, const QString& text)
{
    const TDbfField& f = descOf(index);
    if (m_state != TState::Insert)
        throw TDbfError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.isMemo()) {
        setFieldBytes(index, text.toUtf8());
        return;
    }
    if (text.isEmpty())
        TFieldCodec::clear(f, m_rec);
    else
        m_codec.setText(f, text, m_rec);
}

} // namespace quillmark::dbf
