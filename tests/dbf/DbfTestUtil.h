/*
 * Gives the DBF tests raw file access, a builder for table files and a fixture around the engine.
 * rawTable() puts a file together byte by byte without the engine, so that reading can be tested
 * on its own, while write() and rows() of the fixture go through TTableEngine. The fixture selects
 * CP866 before each test and resets the code page afterwards.
 */
#pragma once

#include "dbf/TCodePage.h"
#include "dbf/UTableEngine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

// Readable failure output for texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace quillmark::test {
using namespace quillmark::dbf;

// One column for rawTable(). Length and decimals each end up in a single byte of the descriptor.
struct TRawField
{
    const char* name;
    char type;
    int length;
    int decimals = 0;
};

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves only this function: a failed open is reported, but the calling test carries
// on.
inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A table file in the 32-byte layout (or the 48-byte one for versions 0x04 and 0x8C), built by hand
// the way other programs write them. records hold the flag byte and the fields.
inline QByteArray rawTable(quint8 version, const std::vector<TRawField>& fields,
                           const std::vector<QByteArray>& records, qint64 storedCount = -1,
                           const std::vector<quint32>& autoIncNext = {})
{
    const bool wide = version == 0x04 || version == 0x8C;
    const int base = wide ? 68 : 32;
    const int step = wide ? 48 : 32;
    // The extra byte is the terminator. Two fields in the narrow layout give 32 + 32 * 2 + 1 = 97.
    const int headerSize = base + step * int(fields.size()) + 1;
    // Starts at 1 for the flag byte in front of the fields.
    int recordSize = 1;
    for (const auto& f : fields)
        recordSize += f.length;
    QByteArray h(headerSize, '\0');
    h[0] = char(version);
    // Date of the last update as years since 1900, month and day: 2024-01-02.
    h[1] = char(124);
    h[2] = 1;
    h[3] = 2;
    // A negative storedCount stands for the real number of records; other values are written as
    // given, so the header can contradict the data.
    qToLittleEndian<quint32>(quint32(storedCount < 0 ? qint64(records.size()) : storedCount), h.data() + 4);
    qToLittleEndian<quint16>(quint16(headerSize), h.data() + 8);
    qToLittleEndian<quint16>(quint16(recordSize), h.data() + 10);
    for (size_t i = 0; i < fields.size(); ++i) {
        char* d = h.data() + base + step * int(i);
        // The header is zero-filled, so short names are padded with zeros, and the limit of 10
        // leaves a closing zero in the 11-byte name field.
        std::memcpy(d, fields[i].name, std::min<size_t>(std::strlen(fields[i].name), wide ? 32 : 10));
        d[wide ? 32 : 11] = fields[i].type;
        d[wide ? 33 : 16] = char(fields[i].length);
        d[wide ? 34 : 17] = char(fields[i].decimals);
        // Fields beyond the end of autoIncNext keep 0.
        if (wide && i < autoIncNext.size())
            qToLittleEndian<quint32>(autoIncNext[i], d + 40);
    }
    h[headerSize - 1] = 0x0D;
    for (const QByteArray& r : records)
        h += r;
    // End-of-file mark after the last record.
    h += char(0x1A);
    return h;
}

// A dataset on a table in a temporary folder, collecting the messages it shows.
struct TTableFixture : ::testing::Test
{
    QTemporaryDir dir;
    std::vector<QString> messages;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setOemCodePage("CP866");
    }
    void TearDown() override { setOemCodePage(QByteArray()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // The handler captures this fixture, so the engine must not outlive it.
    void attach(TTableEngine& t, const QString& name)
    {
        t.setFilePath(dir.path());
        t.setTableName(name);
        t.setMessageHandler([this](const QString& m) { messages.push_back(m); });
    }

    // Every live record's fields as text.
    std::vector<std::vector<QString>> rows(const QString& name)
    {
        TTableEngine t;
        attach(t, name);
        t.open();
        std::vector<std::vector<QString>> out;
        for (; !t.eof(); t.next()) {
            std::vector<QString> row;
            for (int i = 0; i < t.fieldCount(); ++i)
                row.push_back(t.fieldText(i));
            out.push_back(row);
        }
        return out;
    }

    // Creates a table from defs and writes each row's texts by position.
    void write(const QString& name, const TFieldDefs& defs, const std::vector<std::vector<QString>>& data)
    {
        TTableEngine t;
        attach(t, name);
        t.fieldDefs() = defs;
        t.createTable();
        t.open();
        for (const auto& row : data) {
            t.append();
            // A row shorter than the field list leaves its remaining fields unset.
            for (size_t i = 0; i < row.size(); ++i)
                t.setFieldText(int(i), row[i]);
            t.post();
        }
        t.close();
    }
};

} // namespace quillmark::test
