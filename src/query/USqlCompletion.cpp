/*
 * Works out what may be typed at the caret of a query text and lists the names that fit.
 * CompletionContextAt cuts the whole text into tokens, gives up when the caret stands in a
 * literal, comment, quoted name or number, and then narrows the tokens to the statement around the
 * caret. What precedes the word being typed chooses the kind of list, while the whole statement
 * supplies the aliases. CompletionList takes that context and the caller's name sources, then
 * filters, sorts and drops repeats. No state is kept between calls.
 */
#include "query/USqlCompletion.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace quillmark {

namespace {

// start and end form a half-open range of indexes into the full text, so they compare directly
// with the caret. closed is false only for a literal, quoted name or block comment that runs to
// the end of the text.
struct TToken {
    enum Kind { Word, Quoted, String, LineComment, BlockComment, Punct, Number } kind;
    qsizetype start = 0;
    qsizetype end = 0;
    bool closed = true;
    QString text;   // Word: as written; Quoted: without its quotes; Punct: the character

    bool isPunct(char c) const { return kind == Punct && text == QLatin1Char(c); }
    bool isName() const { return kind == Word || kind == Quoted; }
    // Empty for anything but an unquoted word, so a quoted "from" never passes for a key word.
    QString upper() const { return kind == Word ? text.toUpper() : QString(); }
};

// Runs to the closing character; a doubled one stands for itself.
qsizetype closeOf(const QString& s, qsizetype from, QChar close, bool& closed)
{
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] != close)
            continue;
        // A bracket has no doubled form here: "[a]]" ends at its first "]", while 'it''s' is one
        // literal because the pair is stepped over.
        if (i + 1 < s.size() && s[i + 1] == close && close != u']') {
            ++i;
            continue;
        }
        closed = true;
        return i + 1;
    }
    closed = false;
    return s.size();
}

QList<TToken> tokenize(const QString& s)
{
    QList<TToken> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        TToken t{TToken::Punct, i, i + 1, true, QString(c)};
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if ((c == u'-' && next == u'-') || (c == u'/' && next == u'/')) {
            t.kind = TToken::LineComment;
            const qsizetype eol = s.indexOf(u'\n', i);
            t.end = eol < 0 ? n : eol;
        } else if (c == u'/' && next == u'*') {
            t.kind = TToken::BlockComment;
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            t.closed = close >= 0;
            t.end = close < 0 ? n : close + 2;
        } else if (c == u'\'') {
            t.kind = TToken::String;
            t.end = closeOf(s, i + 1, c, t.closed);
        } else if (c == u'"' || c == u'`' || c == u'[') {
            t.kind = TToken::Quoted;
            const QChar close = c == u'[' ? QChar(u']') : c;
            t.end = closeOf(s, i + 1, close, t.closed);
            // Drops the opening quote and, if present, the closing one. For "a""b" at index 0 the
            // end is 6, so 6 - 0 - 2 = 4 characters are taken, and the doubled quote then shrinks
            // to one.
            t.text = s.mid(i + 1, t.end - i - (t.closed ? 2 : 1));
            t.text.replace(QString(2, close), QString(close));
        } else if (IsNameChar(c)) {
            // The first character decides for the whole run: "1abc" is one Number, so no list
            // opens while it is typed.
            t.kind = c.isDigit() ? TToken::Number : TToken::Word;
            qsizetype e = i;
            while (e < n && IsNameChar(s[e]))
                ++e;
            t.end = e;
            t.text = s.mid(i, e - i);
        }
        tokens.append(t);
        // Each branch ends past i, so the walk moves on and the tokens come in text order without
        // overlap.
        i = t.end;
    }
    return tokens;
}

bool isOneOf(const QString& word, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char* w) { return word == QLatin1String(w); });
}

// Words that end a table reference rather than name its alias.
bool endsReference(const QString& upper)
{
    return isOneOf(upper, {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER",
                           "NATURAL", "ON", "USING", "GROUP", "ORDER", "HAVING", "LIMIT",
                           "OFFSET", "UNION", "EXCEPT", "INTERSECT", "MINUS", "SET", "WINDOW",
                           "FETCH", "FOR", "RETURNING", "VALUES", "SELECT", "LATERAL", "WITH",
                           "STRAIGHT_JOIN", "AS"});
}

// Reads "name[.name...]" from k on; empty when no name stands there.
QString readName(const QList<TToken>& t, qsizetype& k)
{
    QString name;
    // A reserved word stops the name only when unquoted; a table quoted as "order" is still read.
    while (k < t.size() && t[k].isName() && !(t[k].kind == TToken::Word && endsReference(t[k].upper()))) {
        name += t[k].text;
        ++k;
        if (k + 1 < t.size() && t[k].isPunct('.') && t[k + 1].isName()) {
            name += u'.';
            ++k;
        } else {
            break;
        }
    }
    return name;
}

// Aliases declared by FROM, JOIN and UPDATE: alias (upper case) to the table it stands for
// (empty for a subquery).
QHash<QString, QString> aliasesOf(const QList<TToken>& t)
{
    QHash<QString, QString> aliases;
    for (qsizetype k = 0; k < t.size(); ++k) {
        const QString word = t[k].upper();
        if (!isOneOf(word, {"FROM", "JOIN", "UPDATE"}))
            continue;
        qsizetype p = k + 1;
        for (;;) {
            QString table;
            if (p < t.size() && t[p].isPunct('(')) {
                int depth = 0;
                for (; p < t.size(); ++p) {
                    depth += t[p].isPunct('(') ? 1 : t[p].isPunct(')') ? -1 : 0;
                    if (depth == 0)
                        break;
                }
                // Steps past the closing parenthesis. When there is none, p ends at t.size() + 1,
                // so the checks that follow must test p < t.size() rather than equality.
                ++p;
            } else {
                table = readName(t, p);
                if (table.isEmpty())
                    break;
            }
            if (p < t.size() && t[p].upper() == u"AS")
                ++p;
            if (p < t.size() && t[p].isName()
                && !(t[p].kind == TToken::Word && endsReference(t[p].upper()))) {
                aliases.insert(t[p].text.toUpper(), table);
                ++p;
            }
            // Only FROM takes a comma list: "FROM a x, b y" maps X to a and Y to b, while JOIN and
            // UPDATE read a single reference.
            if (word != u"FROM" || p >= t.size() || !t[p].isPunct(','))
                break;
            ++p;
        }
        // The loop's ++k then lands on the first token not consumed, so the JOIN right after "FROM
        // a x" is still seen.
        k = p - 1;
    }
    return aliases;
}

// After a comma: whether it separates the tables of a FROM list.
bool inFromList(const QList<TToken>& t, qsizetype last)
{
    // Walks back from the comma over balanced parentheses: in "FROM a, (SELECT x FROM b) c," the
    // inner part is skipped and the outer FROM answers true. An opening parenthesis without a
    // partner means the comma sits inside it, as in "COUNT(a,", and answers false.
    int depth = 0;
    for (qsizetype k = last; k >= 0; --k) {
        if (t[k].isPunct(')'))
            ++depth;
        else if (t[k].isPunct('(') && --depth < 0)
            return false;
        if (depth > 0)
            continue;
        const QString w = t[k].upper();
        if (w == u"FROM")
            return true;
        if (isOneOf(w, {"SELECT", "WHERE", "GROUP", "ORDER", "HAVING", "ON", "SET", "VALUES",
                        "INTO", "UPDATE", "LIMIT", "UNION", "JOIN", "BY", "USING"}))
            return false;
    }
    return false;
}

bool caretInside(const TToken& t, qsizetype caret)
{
    switch (t.kind) {
    case TToken::String:
    case TToken::Quoted:
    case TToken::BlockComment:
        // Right before the opening mark and right after the closing one count as outside; when
        // nothing closes the token, the end of the text is inside.
        return t.start < caret && (caret < t.end || !t.closed);
    case TToken::LineComment:
        // The end of the line still counts, because text typed there extends the comment.
        return t.start < caret && caret <= t.end;
    default:
        return false;
    }
}

} // namespace

bool IsNameChar(QChar c)
{
    // Both halves of a surrogate pair lie above 0x80, so such a character never splits a name.
    return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == u'_' || c == u'$';
}

TCompletionContext CompletionContextAt(const QString& text, qsizetype caret)
{
    // kind starts as None, so each early return before it is set means no list.
    TCompletionContext ctx;
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    const QList<TToken> all = tokenize(text);
    ctx.prefixStart = caret;
    for (const TToken& t : all) {
        if (t.start >= caret)
            break;
        if (caretInside(t, caret))
            return ctx;
        if ((t.kind == TToken::Word || t.kind == TToken::Number) && caret <= t.end) {
            if (t.kind == TToken::Number)
                return ctx;
            ctx.prefixStart = t.start;
            ctx.prefix = text.mid(t.start, caret - t.start);
        }
    }
    // The statement around the caret, comments left out.
    QList<TToken> statement;
    qsizetype last = -1;   // the last token before the word being typed
    for (const TToken& t : all) {
        if (t.kind == TToken::LineComment || t.kind == TToken::BlockComment)
            continue;
        if (t.isPunct(';')) {
            // A semicolon before the caret drops what was collected; one at or after it ends the
            // statement. Tokens behind the caret are kept, so "SELECT o. FROM orders o" finds the
            // alias declared later.
            if (t.start >= caret)
                break;
            statement.clear();
            last = -1;
            continue;
        }
        // The size before the append is the index this token is about to get.
        if (t.end <= ctx.prefixStart)
            last = statement.size();
        statement.append(t);
    }

    if (last >= 0 && statement[last].isPunct('.') && statement[last].end == ctx.prefixStart) {
        QStringList parts;
        // For "a.b." k starts at index 3, takes b, moves to the dot at 1, takes a and ends at -1,
        // which gives "a.b". Testing k > 0 first keeps the index valid.
        qsizetype k = last;
        while (k > 0 && statement[k].isPunct('.') && statement[k - 1].isName()
               && statement[k - 1].end == statement[k].start) {
            parts.prepend(statement[k - 1].text);
            k -= 2;
        }
        if (parts.isEmpty())
            return ctx;
        ctx.kind = TCompletionKind::Fields;
        ctx.qualifier = parts.join(u'.');
        const QHash<QString, QString> aliases = aliasesOf(statement);
        const auto alias = aliases.constFind(ctx.qualifier.toUpper());
        // An alias of a subquery yields an empty table, for which CompletionList asks for no
        // fields.
        ctx.table = alias != aliases.constEnd() ? *alias : ctx.qualifier;
        return ctx;
    }
    ctx.kind = TCompletionKind::Any;
    if (last >= 0) {
        const QString w = statement[last].upper();
        if (isOneOf(w, {"FROM", "JOIN", "INTO", "UPDATE", "TABLE"})
            || (statement[last].isPunct(',') && inFromList(statement, last - 1)))
            ctx.kind = TCompletionKind::Tables;
    }
    return ctx;
}

QStringList CompletionList(const TCompletionContext& context, const TCompletionSources& sources)
{
    QStringList list;
    const auto add = [&](const QStringList* names, int limit = 0) {
        if (!names)
            return;
        int taken = 0;
        for (const QString& name : *names) {
            if (name.isEmpty() || !name.startsWith(context.prefix, Qt::CaseInsensitive))
                continue;
            list.append(name);
            // taken is at least 1 here, so a limit of 0 never matches. The count belongs to one
            // call and follows the source's order, before the final sort, so a sorted source
            // contributes its first matches.
            if (++taken == limit)
                break;
        }
    };
    switch (context.kind) {
    case TCompletionKind::None:
        return {};
    case TCompletionKind::Fields: {
        if (!context.table.isEmpty() && sources.fields) {
            if (const std::optional<QStringList> fields = sources.fields(context.table))
                add(&*fields);
        }
        // "sales." before a table listed as "sales.orders": the rest of its name.
        if (sources.tables) {
            const QString head = context.qualifier + u'.';
            QStringList rest;
            for (const QString& name : *sources.tables)
                if (name.size() > head.size() && name.startsWith(head, Qt::CaseInsensitive))
                    rest.append(name.mid(head.size()));
            add(&rest);
        }
        break;
    }
    case TCompletionKind::Tables:
        add(sources.tables, sources.tableLimit);
        break;
    case TCompletionKind::Any:
        add(sources.tables, sources.tableLimit);
        add(sources.keyWords);
        break;
    }
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names equal but for case need a fixed order: it puts identical strings side by side,
        // which std::unique relies on. "ID" and "id" both stay.
        return c != 0 ? c < 0 : a < b;
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

} // namespace quillmark
