/*
 * Holds a table's rows in memory for a Qt view, reads more of them on demand and caches edits
 * until they are applied or cancelled. Records are owned by m_fetched and m_added, while m_view,
 * m_changes and m_pending only point at them, so freeing a record means clearing those pointers
 * too. Rows arrive through open and fetchMore; edits pass through setFieldValue, post and
 * deleteRow into m_changes, which ApplyUpdates hands one by one to the change writer. Structural
 * changes are bracketed by the model's begin and end calls unless m_quiet is above zero, when one
 * model reset covers them all.
 */
#include "data/TClientDataSet.h"

#include "base/TError.h"
#include "data/TChangeWriter.h"
#include "data/UFieldValue.h"
#include "db/TDialect.h"
#include "db/TSession.h"
#include "db/UFieldType.h"

#include <algorithm>

namespace quillmark {

TClientDataSet::TClientDataSet(TSession& session, QObject* parent)
    : QAbstractTableModel(parent)
    , m_session(session)
{}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::setStatement(const QStringList& lines)
{
    m_statement = lines;
}

// Sets m_query only after the statement has opened. When anything throws, both m_query and
// m_reader are left empty, so no half-started read remains.
void TClientDataSet::startReading()
{
    m_query.reset();
    m_reader.reset();
    TSession* reading = &m_session;
    if (!m_session.dialect().keepsResultsOpen()) {
        m_reader = std::make_unique<TSession>();
        m_reader->cloneFrom(m_session.config());
        try {
            m_reader->open();
        } catch (...) {
            m_reader.reset();
            throw;
        }
        reading = m_reader.get();
    }
    // Names, not parameters: a table may be called "a:b".
    auto query = std::make_unique<TQuery>(*reading, TQuery::TScan::None);
    query->setSQL(m_statement);
    try {
        query->open();
    } catch (...) {
        // The query runs on the reader's session, so it has to go first. Left to the end of the
        // scope, it would outlive that session.
        query.reset();
        m_reader.reset();
        throw;
    }
    m_query = std::move(query);
}

// The old rows are dropped before the statement runs, so a failure in startReading or in the first
// fetch leaves the dataset closed and empty.
void TClientDataSet::open()
{
    close();
    startReading();
    TRowPacket first;
    try {
        first = m_query->fetch(TQuery::PacketRecords);
    } catch (...) {
        m_query.reset();
        m_reader.reset();
        throw;
    }
    if (!m_quiet)
        beginResetModel();
    m_fields = m_query->fields();
    // Taken once here, so a later setStatement does not redirect the changes of rows already read.
    m_table = m_statement.value(1);
    m_writer = std::make_unique<TChangeWriter>(m_session, m_table, m_fields);
    m_open = true;
    m_fetched.reserve(size_t(first.size()));
    for (const TRow& row : first) {
        auto rec = std::make_unique<TRecord>();
        rec->original = row;
        rec->current = row;
        m_view.append(rec.get());
        m_fetched.push_back(std::move(rec));
    }
    m_viewFetched = int(m_view.size());
    if (!m_quiet)
        endResetModel();
}

// Releases the query before the session it may run on, and empties the pointers along with the
// records they point to. Safe to call on a closed dataset; open does so each time.
void TClientDataSet::close()
{
    if (!m_quiet)
        beginResetModel();
    m_query.reset();
    if (m_reader)
        m_reader->close();
    m_reader.reset();
    m_readBroken = false;
    m_fields.clear();
    m_table.clear();
    m_writer.reset();
    m_open = false;
    m_pending = nullptr;
    m_changes.clear();
    m_view.clear();
    m_viewFetched = 0;
    m_fetched.clear();
    m_added.clear();
    if (!m_quiet)
        endResetModel();
}

int TClientDataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TClientDataSet::checkOpen() const
{
    if (!m_open)
        throw TError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TClientDataSet::checkWritable() const
{
    checkOpen();
    if (m_readOnly)
        throw TError(QStringLiteral("Cannot modify a read-only dataset"));
}

TClientDataSet::TRecord& TClientDataSet::recordAt(int row) const
{
    if (row < 0 || row >= m_view.size())
        throw TError(QStringLiteral("List index out of bounds (%1)").arg(row));
    return *m_view[row];
}

QVariant TClientDataSet::value(int row, int field) const
{
    if (row < 0 || row >= m_view.size() || field < 0 || field >= m_fields.size())
        return {};
    return m_view[row]->current.value(field);
}

QString TClientDataSet::fieldText(int row, int field) const
{
    return FieldText(value(row, field));
}

TClientDataSet::TRowStatus TClientDataSet::rowStatus(int row) const
{
    // The pending test comes first because an unposted record still has TChange::None and would
    // otherwise show as unmodified.
    const TRecord& rec = recordAt(row);
    if (&rec == m_pending)
        return TRowStatus::Pending;
    switch (rec.change) {
    case TChange::Modified:
        return TRowStatus::Modified;
    case TChange::Inserted:
        return TRowStatus::Inserted;
    default:
        return TRowStatus::Unmodified;
    }
}

// The new record starts with one null per field and is not in m_changes until post, so cancel can
// remove it without touching the cache. Posting the earlier pending row first keeps at most one
// pending, always last in the view.
int TClientDataSet::appendRow()
{
    checkWritable();
    if (m_pending)
        post();
    auto rec = std::make_unique<TRecord>();
    rec->original = TRow(m_fields.size());
    rec->current = rec->original;
    const int row = int(m_view.size());
    if (!m_quiet)
        beginInsertRows({}, row, row);
    m_pending = rec.get();
    m_view.append(m_pending);
    m_added.push_back(std::move(rec));
    if (!m_quiet)
        endInsertRows();
    return row;
}

void TClientDataSet::setFieldText(int row, int field, const QString& text)
{
    checkWritable();
    // Called only for its range check, so a bad row throws before the text is converted.
    recordAt(row);
    if (field < 0 || field >= m_fields.size())
        throw TError(QStringLiteral("Field index out of range (%1)").arg(field));
    setFieldValue(row, field, FieldValueFromText(m_fields[field], text));
}

void TClientDataSet::setFieldValue(int row, int field, const QVariant& value)
{
    checkWritable();
    TRecord& rec = recordAt(row);
    if (field < 0 || field >= m_fields.size())
        throw TError(QStringLiteral("Field index out of range (%1)").arg(field));
    rec.current[field] = value;
    // Only the first edit of an unchanged row enters it in m_changes. Further edits keep its one
    // entry, and an inserted row stays an insertion, whose INSERT takes the latest values.
    const bool first = &rec != m_pending && rec.change == TChange::None;
    if (first) {
        rec.change = TChange::Modified;
        m_changes.append(&rec);
    }
    if (!m_quiet) {
        const QModelIndex i = index(row, field);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
        if (first)
            emit headerDataChanged(Qt::Vertical, row, row);
    }
}

// The pending row is the last one in m_view, since fetched rows go in before the added ones; hence
// the header section size - 1.
void TClientDataSet::post()
{
    if (!m_pending)
        return;
    m_pending->change = TChange::Inserted;
    m_changes.append(m_pending);
    m_pending = nullptr;
    if (!m_quiet)
        emit headerDataChanged(Qt::Vertical, int(m_view.size()) - 1, int(m_view.size()) - 1);
}

// Frees the record when it is one of the added rows and does nothing for a fetched one. The search
// runs from the end, and std::next(it).base() turns the reverse iterator into a forward one to the
// same element. The caller must not use rec afterwards and must clear it from m_view and
// m_changes.
void TClientDataSet::dropRecord(TRecord* rec)
{
    const auto it = std::find_if(m_added.rbegin(), m_added.rend(),
                                 [rec](const std::unique_ptr<TRecord>& r) { return r.get() == rec; });
    if (it != m_added.rend())
        m_added.erase(std::next(it).base());
}

void TClientDataSet::forgetChange(TRecord* rec)
{
    m_changes.removeOne(rec);
}

void TClientDataSet::cancel()
{
    if (!m_pending)
        return;
    const int row = int(m_view.size()) - 1;
    if (!m_quiet)
        beginRemoveRows({}, row, row);
    m_view.removeLast();
    dropRecord(std::exchange(m_pending, nullptr));
    if (!m_quiet)
        endRemoveRows();
}

void TClientDataSet::deleteRow(int row)
{
    checkWritable();
    TRecord* rec = &recordAt(row);
    if (rec == m_pending) {
        cancel();
        return;
    }
    if (!m_quiet)
        beginRemoveRows({}, row, row);
    m_view.removeAt(row);
    // Keeps the border between fetched and added rows right: fetchMore inserts at this index.
    if (row < m_viewFetched)
        --m_viewFetched;
    // Any earlier entry goes first, so a row modified and then deleted leaves a single deletion.
    // That deletion still finds its row by the original values. A row inserted here and never
    // applied just disappears, as the database knows nothing of it.
    forgetChange(rec);
    if (rec->change == TChange::Inserted) {
        dropRecord(rec);
    } else {
        rec->change = TChange::Deleted;
        m_changes.append(rec);
    }
    if (!m_quiet)
        endRemoveRows();
}

QStringList TClientDataSet::ApplyUpdates()
{
    if (!m_open)
        return {};
    post();
    QStringList errors;
    // A copy, because forgetChange removes entries from m_changes during the loop.
    const QList<TRecord*> todo = m_changes;
    if (todo.isEmpty())
        return errors;
    int stored = 0;
    for (TRecord* rec : todo) {
        const TChangeKind kind = rec->change == TChange::Inserted   ? TChangeKind::Inserted
                                 : rec->change == TChange::Modified ? TChangeKind::Modified
                                                                    : TChangeKind::Deleted;
        bool reread = false;
        const QString error = m_writer->write(kind, rec->original, rec->current, reread);
        // One row read back is enough to set the flag, and it stays set for the rest of the loop.
        // The cells are then announced once, after all changes.
        m_restored = m_restored || reread;
        if (!error.isEmpty()) {
            errors << error;
            // Without the connection the rest would fail alike: they stay cached, untried.
            if (m_session.lost())
                break;
            continue;
        }
        ++stored;
        forgetChange(rec);
        if (rec->change == TChange::Deleted) {
            rec->change = TChange::None;
            // A fetched record stays in m_fetched after its deletion, and with change back at None
            // only this mark keeps rebuildView from showing it again. dropRecord comes last
            // because it frees an added record.
            rec->gone = true;
            rec->original.clear();
            rec->current.clear();
            dropRecord(rec);
        } else {
            rec->change = TChange::None;
            // The next update or delete of this row compares against original, so it must match
            // what the database now holds.
            rec->original = rec->current;
        }
    }
    if (!m_quiet && stored > 0 && !m_view.isEmpty()) {
        emit headerDataChanged(Qt::Vertical, 0, int(m_view.size()) - 1); // row states changed
        if (std::exchange(m_restored, false))
            emit dataChanged(index(0, 0), index(int(m_view.size()) - 1, int(m_fields.size()) - 1));
    }
    m_restored = false;
    return errors;
}

// Restores the order fetched first, then added, and takes m_viewFetched between the two loops,
// when m_view holds just the fetched rows. Deleted rows whose deletion was cancelled return to
// their old places this way.
void TClientDataSet::rebuildView()
{
    m_view.clear();
    for (const auto& rec : m_fetched)
        if (!rec->gone && rec->change != TChange::Deleted)
            m_view.append(rec.get());
    m_viewFetched = int(m_view.size());
    for (const auto& rec : m_added)
        if (!rec->gone && rec->change != TChange::Deleted)
            m_view.append(rec.get());
}

// Insertions are freed, while modified and deleted rows get their original values back. From the
// first dropRecord until m_changes is cleared and the view rebuilt, both lists can hold pointers
// to freed records, so nothing may read through them in between.
void TClientDataSet::CancelUpdates()
{
    if (!m_open)
        return;
    if (!m_quiet)
        beginResetModel();
    if (m_pending)
        dropRecord(std::exchange(m_pending, nullptr));
    for (TRecord* rec : std::as_const(m_changes)) {
        if (rec->change == TChange::Inserted) {
            dropRecord(rec);
        } else {
            rec->current = rec->original;
            rec->change = TChange::None;
        }
    }
    m_changes.clear();
    rebuildView();
    if (!m_quiet)
        endResetModel();
}

// Counts nested calls: off, off, on, on takes m_quiet through 1, 2, 1, 0, and the model reset
// begins at the first call and ends at the last. An extra "on" at zero is ignored.
void TClientDataSet::setNotifications(bool on)
{
    if (!on) {
        if (m_quiet++ == 0)
            beginResetModel();
    } else if (m_quiet > 0 && --m_quiet == 0) {
        endResetModel();
    }
}

int TClientDataSet::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_view.size());
}

int TClientDataSet::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant TClientDataSet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_fields.size())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool number = IsNumericFieldType(m_fields[index.column()].DataType);
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    const QVariant v = value(index.row(), index.column());
    // Binary data is recognised by the value or by the field's type and shown as a marker in cells
    // and tooltips. EditRole skips this and gets the text form.
    if (role != Qt::EditRole && !IsNullValue(v)
        && (v.metaType().id() == QMetaType::QByteArray || IsBinaryFieldType(m_fields[index.column()].DataType)))
        return QStringLiteral("(BLOB)");
    QString text = FieldText(v);
    if (role == Qt::DisplayRole) {
        // One line per cell; the memo viewer shows the whole text.
        if (text.size() > 256)
            text = text.left(256) + QChar(0x2026);
        text.replace(QLatin1Char('\n'), QChar(0x21B5)).remove(QLatin1Char('\r'));
    }
    return text;
}

QVariant TClientDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section >= 0 && section < m_fields.size())
            return m_fields[section].Name;
        return {};
    }
    // The row indicator: "*" for a new row, "~" for a changed one.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < rowCount()) {
        // An unmodified row leaves the switch and shows its number counted from 1, so row 0 reads
        // "1".
        switch (rowStatus(section)) {
        case TRowStatus::Inserted:
        case TRowStatus::Pending:
            return QStringLiteral("*");
        case TRowStatus::Modified:
            return QStringLiteral("~");
        case TRowStatus::Unmodified:
            break;
        }
        return QString::number(section + 1);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TClientDataSet::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_open && !m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

// Qt views call this when an editor closes, so the error is caught here and passed on as a signal
// instead of being thrown through Qt's event handling.
bool TClientDataSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    try {
        setFieldText(index.row(), index.column(), value.toString());
        return true;
    } catch (const TError& e) {
        emit editRefused(e.message());
        return false;
    }
}

bool TClientDataSet::canFetchMore(const QModelIndex& parent) const
{
    // After releaseReading there is no query, so the view stops asking for rows until reopen has
    // made a new one.
    return !parent.isValid() && m_open && m_query && !m_query->eof();
}

// With 30 fetched and 2 added rows, a packet of 30 goes in at 30 to 59 and the added rows move to
// 60 and 61. The null places made by insert are all filled before endInsertRows lets the view read
// them. Rows that arrive together with an error are kept, and the error is reported after them.
void TClientDataSet::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    QString error;
    const TRowPacket rows = m_query->fetch(TQuery::PacketRecords, &error);
    if (!rows.isEmpty()) {
        // Before the rows added here, which stay at the end.
        const int at = m_viewFetched;
        const int n = int(rows.size());
        if (!m_quiet)
            beginInsertRows({}, at, at + n - 1);
        m_view.insert(at, n, nullptr);
        for (int i = 0; i < n; ++i) {
            auto rec = std::make_unique<TRecord>();
            rec->original = rows[i];
            rec->current = rows[i];
            m_view[at + i] = rec.get();
            m_fetched.push_back(std::move(rec));
        }
        m_viewFetched += n;
        if (!m_quiet)
            endInsertRows();
    }
    if (!error.isEmpty()) {
        m_readBroken = true;
        emit fetchFailed(error);
    }
}

void TClientDataSet::releaseReading()
{
    // Must be worked out before the query is dropped. An earlier failure stays recorded, and a
    // query that had not reached its end now counts as broken, which is what makes reopen read on.
    m_readBroken = m_readBroken || (m_query && !m_query->eof());
    m_query.reset();
    m_reader.reset();
}

void TClientDataSet::reopen()
{
    checkOpen();
    releaseReading();
    // Everything was read already, so the statement need not run again.
    if (!m_readBroken)
        return;
    startReading();
    // The rows already read stay as they are, with their changes: reading goes on past them.
    try {
        qsizetype skip = qsizetype(m_fetched.size());
        // Reads and discards as many rows as m_fetched holds, in blocks of at most 1000: for 2500
        // rows it asks for 1000, 1000 and 500. It stops early if the new result is shorter.
        while (skip > 0 && !m_query->eof())
            skip -= m_query->fetch(int(qMin<qsizetype>(skip, 1000))).size();
    } catch (...) {
        // m_readBroken is still true at this point, so the next reopen starts the reading afresh.
        releaseReading();
        throw;
    }
    m_readBroken = false;
}

} // namespace quillmark
