#include "data/ULoadData.h"

#include "base/TError.h"
#include "base/USafeFile.h"
#include "data/TClientDataSet.h"
#include "data/TCsvParser.h"
#include "data/TDbfReader.h"
#include "data/UFieldValue.h"
#include "db/UFieldType.h"
#include "dbf/TCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>

namespace quillmark {

namespace {

// Blanks and control characters off both ends; other white space is data.
QString trimBlanks(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s[from].unicode() <= 0x20)
        ++from;
    while (to > from && s[to - 1].unicode() <= 0x20)
        --to;
    return s.mid(from, to - from);
}

struct TColumn {
    QString name;    // between the brackets, without the padding
    qsizetype start; // 0-based, in characters
    qsizetype width;
};

// Widths and positions count characters (code points), as the export writes them, so a
// character outside the basic plane takes one place, not two.
using TChars = QList<uint>;

QString textOf(const TChars& chars, qsizetype from, qsizetype count)
{
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + from, count);
}

// The header's bracketed pieces in order; each column is as wide as its piece and starts
// where the pieces before it end, whatever text lies between them.
QList<TColumn> columnsOf(const QString& header)
{
    const TChars chars = header.toUcs4();
    QList<TColumn> columns;
    qsizetype start = 0;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = chars.indexOf(uint(u'<'), pos);
        if (open < 0)
            break;
        const qsizetype close = chars.indexOf(uint(u'>'), open + 1);
        if (close < 0)
            break;
        const qsizetype width = close - open + 1;
        columns.append({trimBlanks(textOf(chars, open + 1, width - 2)).toUpper(), start, width});
        start += width;
        pos = close + 1;
    }
    return columns;
}

QString readField(const QString& name)
{
    return QStringLiteral("Can`t read field ") + name;
}

// The row a load is building: removed again unless it was posted, so a load that fails leaves
// no half-filled row behind for a later Apply to store.
class TRowInProgress {
public:
    explicit TRowInProgress(TClientDataSet& rows)
        : m_rows(rows)
        , m_row(rows.appendRow())
    {}
    ~TRowInProgress()
    {
        if (!m_posted)
            m_rows.cancel();
    }
    TRowInProgress(const TRowInProgress&) = delete;
    TRowInProgress& operator=(const TRowInProgress&) = delete;
    int row() const { return m_row; }
    void post()
    {
        m_rows.post();
        m_posted = true;
    }

private:
    TClientDataSet& m_rows;
    int m_row;
    bool m_posted = false;
};

// The file's lines, each with its line feed, decoded; a line feed never falls inside a
// multi-byte UTF-8 sequence, so each line decodes on its own.
class TFileLines {
public:
    TFileLines(QFile& file, bool dos)
        : m_file(file)
        , m_dos(dos)
    {}
    bool atEnd() const { return m_file.atEnd(); }
    qint64 number() const { return m_number; }
    QByteArray nextBytes()
    {
        const QByteArray bytes = m_file.readLine();
        // Nothing at all, not even a line end, before the end: a read error, not a line.
        if (bytes.isEmpty() && !m_file.atEnd())
            throw TError(m_file.errorString());
        ++m_number;
        return bytes;
    }
    QString next()
    {
        const QByteArray bytes = nextBytes();
        return m_dos ? dbf::fromOem(bytes) : QString::fromUtf8(bytes);
    }

private:
    QFile& m_file;
    bool m_dos;
    qint64 m_number = 0;
};

QString withoutLineEnd(QString line)
{
    if (line.endsWith(u'\n'))
        line.chop(1);
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

// A "WIN" file is UTF-8: one line that is not refuses the whole file, before any row is added.
void checkUtf8(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("Can`t open file ") + fileName);
    TFileLines lines(file, false);
    while (!lines.atEnd()) {
        const QByteArray bytes = lines.nextBytes();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        if (utf8.hasError())
            throw TError(QStringLiteral("Line %1 of %2 is not UTF-8 text; nothing was loaded "
                                        "(a file in the DOS code page loads with DOS)")
                             .arg(lines.number())
                             .arg(fileName));
    }
}

// The rows after the header, each up to the CR LF the export ends it with. A lone CR or LF is
// part of a value when its column already holds a visible character before it (the export
// writes such values raw but trims them, so a value never starts with one); anywhere else it
// ends the row too, as in a file saved with other line ends.
class TTextRows {
public:
    TTextRows(TFileLines& lines, const QList<TColumn>& columns)
        : m_lines(lines)
        , m_columns(columns)
    {}
    bool atEnd() const { return m_pos >= m_chars.size() && m_lines.atEnd(); }
    TChars next()
    {
        TChars row;
        qsizetype column = 0;
        bool visible = false;
        for (;;) {
            if (m_pos >= m_chars.size() && !fill())
                break;
            const uint c = m_chars[m_pos++];
            if (c == u'\r' && m_pos < m_chars.size() && m_chars[m_pos] == u'\n') {
                ++m_pos;
                break;
            }
            if ((c == u'\n' || c == u'\r') && !visible)
                break;
            row.append(c);
            visible = visible || (c > 0x20 && column < m_columns.size());
            while (column < m_columns.size()
                   && row.size() >= m_columns[column].start + m_columns[column].width) {
                ++column;
                visible = false;
            }
        }
        return row;
    }

private:
    bool fill()
    {
        if (m_lines.atEnd())
            return false;
        m_chars = m_lines.next().toUcs4();
        m_pos = 0;
        return true;
    }

    TFileLines& m_lines;
    const QList<TColumn>& m_columns;
    TChars m_chars;
    qsizetype m_pos = 0;
};

void loadText(TClientDataSet& rows, const QString& fileName, bool dos)
{
    QFile file(fileName);
    if (!OpenRegularFile(file))
        throw TError(QStringLiteral("Can`t open file ") + fileName);
    if (!dos)
        checkUtf8(fileName);
    TFileLines lines(file, dos);
    const QList<TColumn> columns = columnsOf(withoutLineEnd(lines.next()));
    const QList<TFieldDef>& fields = rows.fields();
    TTextRows text(lines, columns);
    while (!text.atEnd()) {
        const TChars line = text.next();
        TRowInProgress building(rows);
        for (int f = 0; f < fields.size(); ++f) {
            const auto column = std::find_if(columns.begin(), columns.end(), [&](const TColumn& c) {
                return c.name.compare(fields[f].Name, Qt::CaseInsensitive) == 0;
            });
            if (column == columns.end() || line.size() < column->start + column->width)
                throw TError(readField(fields[f].Name));
            rows.setFieldText(building.row(), f, trimBlanks(textOf(line, column->start, column->width)));
        }
        building.post();
    }
}

using TTake = TDbfReader::TTake;

// How a field's value is taken: from its text, as a user's text is read, or, where that gives the
// same value, straight from the stored bytes without a text made only to be read again.
TTake takeFor(const TFieldDef& target, const TDbfReader& table)
{
    if (IsIntegerFieldType(target.DataType))
        return TTake::WholeNumber;
    // An ISO date text is read back as ISO first, whatever the locale; a date field holds at
    // most four digits of year, so every date it gives has such a text.
    if (target.DataType == ftDate && table.dateFormat() == QLatin1String("yyyy-MM-dd"))
        return TTake::Date;
    return TTake::Text;
}

QVariant dbfValue(const TFieldDef& target, const TDbfReader::TValue& value)
{
    if (value.kind == TTake::WholeNumber)
        return qlonglong(value.number);
    if (value.kind == TTake::Date)
        return value.date;
    return FieldValueFromText(target, trimBlanks(value.text));
}

void loadDbf(TClientDataSet& rows, const QString& fileName, const TDbfReader::TMessageHandler& onMessage)
{
    TDbfReader table;
    table.open(fileName, onMessage);
    const QList<TFieldDef>& fields = rows.fields();
    std::vector<TDbfReader::TWanted> wanted;
    for (const TFieldDef& field : fields) {
        const int source = table.findField(field.Name);
        // A field the file lacks fails the load when there is a record to load.
        if (source < 0 && !table.eof())
            throw TError(readField(field.Name));
        wanted.push_back({source, takeFor(field, table)});
    }
    if (table.eof()) {
        table.close();
        return;
    }
    table.startReading(wanted);
    while (table.nextRecord()) {
        TRowInProgress building(rows);
        for (int f = 0; f < fields.size(); ++f)
            rows.setFieldValue(building.row(), f, dbfValue(fields[f], table.value(f)));
        building.post();
    }
    table.close();
}

} // namespace

void LoadDataFromFile(TClientDataSet& rows, const QString& fileName, bool dos,
                      const std::function<void(const QString&)>& onMessage)
{
    if (!rows.isOpen())
        return;
    TNotificationsOff quiet(rows);
    if (fileName.endsWith(QLatin1String(".dbf"), Qt::CaseSensitive))
        loadDbf(rows, fileName, onMessage);
    else if (fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        LoadCsvFile(rows, fileName, dos);
    else
        loadText(rows, fileName, dos);
}

} // namespace quillmark
