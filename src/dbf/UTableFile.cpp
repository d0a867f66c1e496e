/*
 * Reads and writes the table file itself: a header, the field descriptors, then records of one
 * fixed size, so a record's place follows from its number. open() takes the sizes from the header
 * but works out the record count from the file's length. Appended records go straight to the file,
 * while the header's count, date and autoincrement values wait in memory until close() writes
 * them.
 */
#include "dbf/UTableFile.h"

#include "dbf/TCodePage.h"
#include "dbf/TDbfError.h"

#include <QDate>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace quillmark::dbf {

namespace {

// open() applies this limit. create() is bounded sooner, by the 16-bit header size: 2046 fields
// give 65505 bytes, 2047 would give 65537.
constexpr int MaxFields = 4095;

QString hex(quint8 b)
{
    return QStringLiteral("0x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Three bytes: years since 1900, month, day. The year 2024 is stored as 124.
void putDate(char* at)
{
    const QDate today = QDate::currentDate();
    at[0] = char((today.year() - 1900) & 0xFF);
    at[1] = char(today.month());
    at[2] = char(today.day());
}

} // namespace

TTableFile::TTableFile(const QString& path)
    : m_path(path)
{}

TTableFile::~TTableFile()
{
    try {
        close();
    } catch (...) {
        // a destructor cannot report; callers that care call close() themselves
    }
}

// Only version 0x83 means terminator memos. The 0x8B that create() writes for tables with memos
// gives the block-header layout.
TMemoFile::TLayout TTableFile::memoLayout() const
{
    return m_version == 0x83 ? TMemoFile::TLayout::Terminator : TMemoFile::TLayout::BlockHeader;
}

void TTableFile::create(const QString& path, const std::vector<TDbfField>& fields)
{
    // 32 bytes of header, 32 for each field and the closing 0x0D: 3 fields give 129.
    const qint64 headerSize = 32 * qint64(fields.size()) + 33;
    // Starts at 1 for the flag byte ahead of the first field.
    qint64 recordSize = 1;
    bool memo = false;
    for (const TDbfField& f : fields) {
        recordSize += f.length;
        memo = memo || f.isMemo();
    }
    // Both sizes are 16-bit in the header; beyond that the file would be unreadable.
    if (headerSize > 0xFFFF)
        throw TDbfError(QStringLiteral("Too many fields for a DBF table : %1").arg(fields.size()));
    if (recordSize > 0xFFFF)
        throw TDbfError(QStringLiteral("Record size too large for a DBF table : %1").arg(recordSize));

    // One byte longer than the header, for the end marker: with 3 fields 0x0D is at 128 and 0x1A
    // at 129.
    QByteArray head(int(headerSize) + 1, '\0');
    char* h = head.data();
    // 0x8B tells other readers that a dBase IV memo file (our block-header memos) belongs to it.
    h[0] = char(memo ? 0x8B : 0x03);
    putDate(h + 1);
    qToLittleEndian<quint32>(0, h + 4);
    qToLittleEndian<quint16>(quint16(headerSize), h + 8);
    qToLittleEndian<quint16>(quint16(recordSize), h + 10);
    const auto page = TCodePage::oem();
    for (size_t i = 0; i < fields.size(); ++i) {
        char* d = h + 32 + 32 * i;
        const TDbfField& f = fields[i];
        // At most 10 bytes go into the 11-byte name slot, so a zero byte always ends the name.
        page->encode(QStringView(f.name).left(10), d, 10);
        d[11] = f.type;
        d[16] = char(quint8(f.length));
        d[17] = char(quint8(f.decimals));
    }
    h[headerSize - 1] = 0x0D;
    h[headerSize] = 0x1A; // end marker after zero records

    // The file is touched only after the size checks have passed, so a refused table leaves an
    // existing file as it was.
    TFileLease file = TFileRegistry::acquire(path, TBlockFile::TOpen::CreateIfMissing);
    file->truncate(0);
    file->write(0, head.constData(), head.size());
    file->flush();
}

void TTableFile::open(const TDbfMessageHandler& onMessage)
{
    // close() may still write autoincrement values from m_fields, so the lists are cleared after
    // it, not before.
    close();
    m_fields.clear();
    m_descriptorOffset.clear();
    TFileLease file = TFileRegistry::acquire(m_path, TBlockFile::TOpen::ExistingOnly);
    const qint64 fileSize = file->size();
    auto bad = [this](const QString& why) {
        return TDbfError(QStringLiteral("Invalid DBF table \"") + m_path + QStringLiteral("\": ") + why);
    };
    char h[32];
    if (fileSize < 32 || file->read(0, h, 32) != 32)
        throw bad(QStringLiteral("the header is truncated"));
    const quint8 version = quint8(h[0]);
    if (version == 0x30 || version == 0xF5)
        throw bad(QStringLiteral("FoxPro tables (version byte %1) are not supported").arg(hex(version)));
    // These two versions have descriptors of 48 bytes starting at 68, with 32-byte names; the
    // others have 32-byte ones starting at 32.
    const bool wide = version == 0x04 || version == 0x8C;
    const quint32 storedCount = qFromLittleEndian<quint32>(h + 4);
    const int headerSize = qFromLittleEndian<quint16>(h + 8);
    const int recordSize = qFromLittleEndian<quint16>(h + 10);
    if (headerSize > fileSize)
        throw bad(QStringLiteral("header size %1 is beyond the end of the file (%2 bytes)")
                      .arg(headerSize)
                      .arg(fileSize));
    if (recordSize == 0)
        throw bad(QStringLiteral("record size 0"));

    // The length of the file decides, not the stored count. With a header of 129, records of 50
    // and a file of 630 bytes, 501 / 50 gives 10 records and leaves 1 byte, the end marker.
    const qint64 computed64 = std::max<qint64>(0, (fileSize - headerSize) / recordSize);
    const quint32 computed = quint32(std::min<qint64>(computed64, 0xFFFFFFFFLL));
    if (storedCount != computed && onMessage)
        onMessage(QStringLiteral("Invalid Record Count,\rRecordCount in Hdr : %1\rexpected : %2")
                      .arg(storedCount).arg(computed));
    // Bytes past the last whole record other than the end marker: the file was cut inside one.
    const qint64 rest = fileSize - headerSize - qint64(computed) * recordSize;
    char marker = 0;
    // A count cut to 32 bits leaves whole records in rest, so it says nothing about a broken one.
    // The marker is read only when exactly one byte is left over.
    if (onMessage && rest > 0 && computed == computed64
        && (rest > 1 || file->read(fileSize - 1, &marker, 1) != 1 || marker != 0x1A))
        onMessage(QStringLiteral("Invalid File Size,\rFile ends inside record : %1\rbytes present : "
                                 "%2 of %3")
                      .arg(qint64(computed) + 1).arg(rest).arg(recordSize));

    const int base = wide ? 68 : 32;
    const int step = wide ? 48 : 32;
    // An upper limit from the header size: (129 - 32) / 32 gives 3. It also keeps each descriptor
    // read below inside the header buffer.
    int fieldCount = headerSize >= base ? (headerSize - base) / step : 0;
    if (fieldCount < 1 || fieldCount > MaxFields)
        throw TDbfError(
            QStringLiteral("Invalid field count : %1 (must be between 1 and 4095)").arg(fieldCount));

    QByteArray header(headerSize, '\0');
    if (file->read(0, header.data(), headerSize) != headerSize)
        throw bad(QStringLiteral("the header is truncated"));
    const auto page = TCodePage::oem();
    // Offset 0 is the flag byte, so the first field starts at 1.
    int offset = 1;
    for (int i = 0; i < fieldCount; ++i) {
        const char* d = header.constData() + base + i * step;
        if (d[0] == 0x0D)
            break; // the descriptors end early (field properties or padding follow)
        const int nameMax = wide ? 32 : 11;
        // A name that fills its whole slot has no zero byte; the search then stops at the slot's
        // end.
        const int nameLen = int(std::find(d, d + nameMax, '\0') - d);
        TDbfField f;
        f.name = page->decode(d, nameLen).trimmed().toUpper();
        char type = d[wide ? 32 : 11];
        if (type >= 'a' && type <= 'z')
            type = char(type - 'a' + 'A');
        f.type = type;
        f.length = quint8(d[wide ? 33 : 16]);
        f.decimals = quint8(d[wide ? 34 : 17]);
        // Runs before the offset moves on, so the length it leaves in f is the one counted.
        if (f.isKnown())
            f.applyLimits();
        if (wide)
            f.autoIncNext = qFromLittleEndian<quint32>(d + 40);
        f.offset = offset;
        offset += f.length;
        // Unknown types are kept as well, because the offsets of later fields depend on their
        // lengths.
        m_fields.push_back(f);
        m_descriptorOffset.push_back(base + i * step);
    }
    if (m_fields.empty())
        throw TDbfError(QStringLiteral("Invalid field count : 0 (must be between 1 and 4095)"));
    if (offset != recordSize && onMessage)
        onMessage(QStringLiteral("Invalid Record Size,\rRecord Size in Hdr : %1\rExpected : %2")
                      .arg(recordSize)
                      .arg(offset));

    m_version = version;
    m_headerSize = headerSize;
    m_recordSize = recordSize;
    m_recordCount = computed;
    // Taken last: when a check above throws, m_file is still empty and isOpen() stays false.
    m_file = std::move(file);
}

// Brings the header on disk up to date with what is in memory. close() calls it for every writable
// file, even when no record was added.
void TTableFile::writeHeaderState()
{
    char state[7];
    // Seven bytes from offset 1: three of date, then the 32-bit count at offset 4.
    putDate(state);
    qToLittleEndian<quint32>(m_recordCount, state + 3);
    // Only the date and the count: the rest of a header another program wrote stays as it was.
    m_file->write(1, state, sizeof state);
    if (hasWideDescriptors()) {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].type != '+')
                continue;
            char next[4];
            qToLittleEndian<quint32>(m_fields[i].autoIncNext, next);
            // The same place open() read the value from, 40 bytes into the descriptor.
            m_file->write(m_descriptorOffset[i] + 40, next, 4);
        }
    }
    // Appended records have overwritten the old end marker, so a new one goes after the last
    // record: 10 records of 50 after a header of 129 put it at 629.
    const char eof = 0x1A;
    m_file->write(m_headerSize + qint64(m_recordCount) * m_recordSize, &eof, 1);
    m_file->flush();
}

void TTableFile::close()
{
    if (!m_file)
        return;
    TFileLease file = std::move(m_file);
    if (file->isWritable()) {
        // writeHeaderState() works through m_file, so the lease goes back there first. A read-only
        // file skips this and is released with the local variable.
        m_file = std::move(file);
        try {
            writeHeaderState();
        } catch (...) {
            // Dropped on failure too, so the destructor does not try the same write again.
            m_file.reset();
            throw;
        }
        m_file.reset();
    }
}

bool TTableFile::readRecord(quint32 index, char* dst)
{
    // Computed in 64 bits, since a table can be larger than an int can address. Record 2 of 50
    // bytes after a header of 129 starts at 229.
    const qint64 pos = m_headerSize + qint64(index) * m_recordSize;
    return m_file->read(pos, dst, m_recordSize) == m_recordSize;
}

quint32 TTableFile::readRecords(quint32 index, quint32 count, char* dst)
{
    const qint64 pos = m_headerSize + qint64(index) * m_recordSize;
    // The division drops a partial record at the end: 120 bytes read at 50 each count as 2.
    return quint32(m_file->read(pos, dst, qint64(count) * m_recordSize) / m_recordSize);
}

// Writes right after the last whole record, over the end marker. The count goes up only after the
// write succeeds, so a failed append leaves the table's count unchanged and the next one uses the
// same place.
void TTableFile::appendRecord(const char* src)
{
    if (m_recordCount == 0xFFFFFFFFu)
        throw TDbfError(QStringLiteral("The table is full"));
    const qint64 pos = m_headerSize + qint64(m_recordCount) * m_recordSize;
    m_file->write(pos, src, m_recordSize);
    ++m_recordCount;
}

} // namespace quillmark::dbf
