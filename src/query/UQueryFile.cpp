/*
 * Reads and writes query files: script lines, then optionally a header line and one line per
 * parameter. Saving builds the whole file in memory before writing it, while loading splits raw
 * bytes into lines chunk by chunk and sends each to the script or the parameters, depending on
 * whether the header has been met.
 */
#include "query/UQueryFile.h"

#include "base/TError.h"
#include "base/USafeFile.h"
#include "app/TSettings.h"

#include <QFile>
#include <QFileInfo>

namespace quillmark {
namespace {

bool isBlank(QChar c)
{
    // Takes in everything up to the space, plus U+007F to U+009F; a no-break space is not blank.
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

const QString ParametersHeader = QStringLiteral("[Parameters]");

} // namespace

QString TrimBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QString ParameterLine(const TParamRow& row)
{
    return row.Name + u':' + row.Type + u'=' + row.Value;
}

QStringList ParameterLines(const QList<TParamRow>& rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const TParamRow& row : rows)
        lines.append(ParameterLine(row));
    return lines;
}

std::optional<TParamRow> ParseParameterLine(const QString& line)
{
    if (line.isEmpty())
        return std::nullopt;
    TParamRow row;
    const qsizetype colon = line.indexOf(u':');
    // "x=5" has no colon, so all of it becomes the name. It isn't trimmed here; LoadQueryFile
    // trims the line beforehand.
    if (colon < 0) {
        row.Name = line;
        row.Type = QStringLiteral("Unknown");
        return row;
    }
    // " a : b = c=d " gives name "a", type "b" and value "c=d", as later equals signs stay in the
    // value. "x:" gets the type "Unknown", but "x:=5" keeps an empty type.
    row.Name = TrimBlanks(line.left(colon));
    const QString rest = line.mid(colon + 1);
    const qsizetype equals = rest.indexOf(u'=');
    if (equals >= 0) {
        row.Type = TrimBlanks(rest.left(equals));
        row.Value = TrimBlanks(rest.mid(equals + 1));
    } else {
        row.Type = TrimBlanks(rest);
        if (row.Type.isEmpty())
            row.Type = QStringLiteral("Unknown");
    }
    return row;
}

void SaveQueryFile(const QString& path, const QStringList& lines, const QList<TParamRow>& params)
{
    QByteArray out;
    const auto put = [&out](const QString& line) {
        out += line.toUtf8();
        out += "\r\n";
    };
    for (const QString& line : lines)
        put(line);
    if (!params.isEmpty()) {
        put(ParametersHeader);
        for (const TParamRow& row : params)
            put(ParameterLine(row));
    }
    // A failed write leaves the old file as it was, instead of a truncated one.
    QString error;
    if (!SaveWholeFile(path, out, &error))
        throw TError(error);
}

void LoadQueryFile(const QString& path, TQueryFileContent& content)
{
    content = {};
    QFile file(path);
    QString error;
    if (!OpenRegularFile(file, &error))
        throw TError(error);

    bool inParams = false;
    // Once the header is met, later lines are parameters up to the end of the file. The header
    // itself is not stored.
    const auto takeLine = [&](const QByteArray& bytes) {
        const QString line = QString::fromUtf8(bytes);
        if (inParams) {
            if (auto row = ParseParameterLine(TrimBlanks(line)))
                content.Params.append(*row);
        } else if (TrimBlanks(line) == ParametersHeader) {
            inParams = true;
        } else {
            content.Lines.append(line);
        }
    };

    // Holds the bytes of a line that runs over a chunk's end. Decoding waits for the whole line,
    // so a UTF-8 character split between two chunks stays intact.
    QByteArray pending;
    // Lives outside the read loop, so a CR ending one chunk and the LF opening the next still
    // count as one line break.
    bool afterCr = false;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // Lines already taken stay in content; an unfinished one in pending is dropped.
        if (n < 0)
            throw TError(file.errorString());
        if (n == 0)
            break;
        qint64 start = 0;
        for (qint64 i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (afterCr) {
                afterCr = false;
                if (c == '\n') { // the LF of a CR LF, whose line was taken at the CR
                    start = i + 1;
                    continue;
                }
            }
            if (c != '\r' && c != '\n')
                continue;
            pending.append(chunk.constData() + start, i - start);
            start = i + 1;
            takeLine(pending);
            pending.clear();
            afterCr = c == '\r';
        }
        pending.append(chunk.constData() + start, n - start);
    }
    // The last line may lack a line end. "a" and "a" with CR LF both load as "a" and an empty
    // line.
    if (!pending.isEmpty())
        takeLine(pending);
    if (!inParams)
        content.Lines.append(QString());
}

void RememberQueryDir(TSettings& settings, const QString& path)
{
    settings.write(settings::QueryDir, QFileInfo(path).absolutePath());
}

} // namespace quillmark
