#include "data/ULoadData.h"

#include "base/TError.h"
#include "base/USafeFile.h"
#include "data/TClientDataSet.h"
#include "data/UDbfReader.h"
#include "dbf/UCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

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

class TLineReader {
public:
    TLineReader(QFile& file, bool dos) : m_file(file), m_dos(dos) {}
    bool atEnd() const { return m_file.atEnd(); }
    QString next()
    {
        QByteArray bytes = m_file.readLine();
        // Nothing at all, not even a line end, before the end: a read error, not a line.
        if (bytes.isEmpty() && !m_file.atEnd())
            throw TError(m_file.errorString());
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        return m_dos ? fromOem(bytes) : QString::fromUtf8(bytes);
    }

private:
    QFile& m_file;
    bool m_dos;
};

void loadText(TClientDataSet& rows, const QString& fileName, bool dos)
{
    QFile file(fileName);
    if (!OpenRegularFile(file))
        throw TError(QStringLiteral("Can`t open file ") + fileName);
    TLineReader lines(file, dos);
    const QList<TColumn> columns = columnsOf(lines.next());
    const QList<TFieldDef>& fields = rows.fields();
    while (!lines.atEnd()) {
        const TChars line = lines.next().toUcs4();
        const int row = rows.appendRow();
        for (int f = 0; f < fields.size(); ++f) {
            const auto column = std::find_if(columns.begin(), columns.end(), [&](const TColumn& c) {
                return c.name.compare(fields[f].Name, Qt::CaseInsensitive) == 0;
            });
            if (column == columns.end() || line.size() < column->start + column->width)
                throw TError(readField(fields[f].Name));
            rows.setFieldText(row, f, trimBlanks(textOf(line, column->start, column->width)));
        }
        rows.post();
    }
}

void loadDbf(TClientDataSet& rows, const QString& fileName, const TDbfReader::TMessageHandler& onMessage)
{
    TDbfReader table;
    table.open(fileName, onMessage);
    const QList<TFieldDef>& fields = rows.fields();
    while (!table.eof()) {
        const int row = rows.appendRow();
        for (int f = 0; f < fields.size(); ++f) {
            const int source = table.findField(fields[f].Name);
            if (source < 0)
                throw TError(readField(fields[f].Name));
            rows.setFieldText(row, f, trimBlanks(table.fieldText(source)));
        }
        rows.post();
        table.next();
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
    else
        loadText(rows, fileName, dos);
}

} // namespace quillmark
