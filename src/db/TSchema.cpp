/*
 * Answers schema questions for a session, with the server-specific work handed to the session's
 * dialect. Listing and reading refuse a session that is not connected and throw its own text for
 * that state. The name pattern is applied here, to the names the dialect returned, so letter case
 * and wildcards follow LikeMatch rather than a server's LIKE.
 */
#include "db/TSchema.h"

#include "base/TError.h"
#include "db/TDialect.h"
#include "db/TSession.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <algorithm>

namespace quillmark {

bool LikeMatch(const QString& name, const QString& pattern)
{
    // Greedy wildcard match with one backtrack point: linear in practice, never exponential.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && (pattern[p] == u'_'
                       || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // The last % takes one more character and matching resumes behind it. For "abcb" and
            // "%b" the first b matches too early; the retries let % grow to "abc" and the final b
            // ends the name.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, and only % can still match nothing: "ab" fits "ab%" but not "ab_".
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

namespace schema {

QString Unquoted(const QString& name)
{
    const QString t = name.trimmed();
    // A lone quote character is both front and back, so it must not count as a pair.
    if (t.size() >= 2) {
        const QChar a = t.front(), b = t.back();
        if ((a == u'"' && b == u'"') || (a == u'`' && b == u'`') || (a == u'[' && b == u']'))
            return t.mid(1, t.size() - 2);
    }
    return t;
}

QString TableReference(TSession& session, const QString& listedName)
{
    return session.dialect().tableReference(session, listedName);
}

QStringList ListTables(TSession& session, bool systemTables, const QString& pattern)
{
    QSqlDatabase db = session.db();
    if (!session.connected())
        throw TError(session.notConnectedText());
    QStringList names = session.dialect().listTables(session, systemTables);
    if (db.lastError().isValid() && names.isEmpty()) {
        // Told before the throw, so that a connection found gone already counts as lost when the
        // caller handles the error.
        session.noteFailure(db.lastError());
        throw TError(db.lastError().text());
    }
    if (!pattern.isEmpty())
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const QString& n) { return !LikeMatch(n, pattern); }),
                    names.end());
    return names;
}

TTableDefs ReadTable(TSession& session, const QString& tableName)
{
    if (!session.connected())
        throw TError(session.notConnectedText());
    const auto read = [&session](const QString& table) {
        return session.dialect().readTable(session, table);
    };
    // The name as listed comes first: quotes or blanks at its ends may belong to the name.
    const QString unquoted = Unquoted(tableName);
    if (unquoted == tableName)
        return read(tableName);
    try {
        return read(tableName);
    } catch (const TError&) {
    }
    return read(unquoted);
}

} // namespace schema
} // namespace quillmark
