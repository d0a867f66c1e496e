#include "query/USqlText.h"

#include "db/TQuery.h"

namespace quillmark {

namespace {

enum class TLexState { Code, Block, Literal };

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"' || c == u'`';
}

} // namespace

// One left-to-right walk over all lines. A line comment ends the walk of its line, so nothing
// after "--" is examined: an apostrophe or a "/*" in a line comment starts nothing (a "/*" there
// would otherwise swallow the following lines, e.g. the WHERE of a DELETE).
void StripComments(QStringList& lines)
{
    TLexState state = TLexState::Code;
    QChar closer; // the quote that ends the open literal or identifier
    for (QString& line : lines) {
        QString out;
        out.reserve(line.size());
        const qsizetype n = line.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = line.at(i);
            if (state == TLexState::Block) {
                if (c == u'*' && i + 1 < n && line.at(i + 1) == u'/') {
                    state = TLexState::Code;
                    ++i;
                }
                continue;
            }
            if (state == TLexState::Literal) {
                out += c;
                if (c == closer)
                    state = TLexState::Code;
                continue;
            }
            // Comparing with the last kept character also catches a marker joined across a
            // removed block, as in "-/**/-"; a kept quote never equals '-' or '/'.
            if ((c == u'-' || c == u'/') && !out.isEmpty() && out.back() == c) {
                out.chop(1);
                break;
            }
            if ((c == u'-' || c == u'/') && i + 1 < n && line.at(i + 1) == c)
                break;
            if (c == u'/' && i + 1 < n && line.at(i + 1) == u'*') {
                state = TLexState::Block;
                ++i; // "/*/" opens and does not close
                continue;
            }
            if (isQuote(c)) {
                state = TLexState::Literal;
                closer = c;
            }
            out += c;
        }
        line = out;
    }
}

// One flag for all three quote characters: the database layer decides the parameters of a
// statement with this same scan, so it must not be smarter than that.
QStringList ScanParameters(const QString& text)
{
    // One walk for both: the names listed here are exactly the markers bound at execution.
    return PrepareParameters(text).names;
}

QString LinesToText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace quillmark
