#include "db/dialect/TOdbcDialect.h"

#include "db/TSession.h"
#include "db/UCancel.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

namespace quillmark {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide calls take UTF-16");

// The connection handle QODBC holds; null when the driver gives none.
SQLHDBC connectionHandle(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "void*") != 0 && qstrcmp(h.typeName(), "SQLHANDLE") != 0))
        return nullptr;
    return *static_cast<SQLHDBC const*>(h.constData());
}

// A statement handle of our own on that connection, freed on every way out.
class TStatement {
public:
    explicit TStatement(SQLHDBC dbc)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_handle)))
            m_handle = SQL_NULL_HSTMT;
    }
    ~TStatement()
    {
        if (m_handle != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
    }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    SQLHSTMT handle() const { return m_handle; }

    // A text column of the current row, read in pieces; columns are read in their order.
    QString text(SQLUSMALLINT column, bool* null = nullptr) const
    {
        QString out;
        SQLWCHAR buffer[256];
        if (null)
            *null = false;
        for (;;) {
            SQLLEN length = 0;
            const SQLRETURN r = SQLGetData(m_handle, column, SQL_C_WCHAR, buffer, sizeof buffer, &length);
            if (SQL_SUCCEEDED(r) && length == SQL_NULL_DATA && null)
                *null = true;
            if (!SQL_SUCCEEDED(r) || length == SQL_NULL_DATA)
                return out;
            const qsizetype chars = length == SQL_NO_TOTAL || length >= SQLLEN(sizeof buffer)
                                        ? qsizetype(sizeof buffer / sizeof(SQLWCHAR)) - 1
                                        : qsizetype(length / sizeof(SQLWCHAR));
            out += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), chars);
            if (r != SQL_SUCCESS_WITH_INFO)
                return out;
        }
    }

private:
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};

// Result columns of SQLStatistics.
enum : SQLUSMALLINT { NonUnique = 4, IndexName = 6, Type = 7, Position = 8, ColumnName = 9, AscOrDesc = 10 };

struct TIndexColumn {
    int position;
    QString name;
};

// Every index of the table as the ODBC catalog lists it, in the catalog's order.
QList<TIndexDef> catalogIndexes(SQLHDBC dbc, const QString& schema, const QString& table)
{
    QList<TIndexDef> indexes;
    TStatement st(dbc);
    if (st.handle() == SQL_NULL_HSTMT)
        return indexes;
    // The calls only read these names; ODBC's signatures just do not say so.
    const auto wide = [](const QString& text) {
        return reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(text.utf16()));
    };
    if (!SQL_SUCCEEDED(SQLStatisticsW(st.handle(), nullptr, 0, schema.isEmpty() ? nullptr : wide(schema),
                                      schema.isEmpty() ? 0 : SQL_NTS, wide(table), SQL_NTS, SQL_INDEX_ALL,
                                      SQL_QUICK)))
        return indexes;
    QList<QList<TIndexColumn>> columns;
    while (SQL_SUCCEEDED(SQLFetch(st.handle()))) {
        const bool unique = st.text(NonUnique).toInt() == 0;
        const QString name = st.text(IndexName);
        if (st.text(Type).toInt() == SQL_TABLE_STAT)
            continue; // the table's own statistics row, no index
        const int position = st.text(Position).toInt();
        bool expression = false;
        QString column = st.text(ColumnName, &expression);
        if (expression)
            column = QStringLiteral("<expression>");
        const bool descending = st.text(AscOrDesc) == u"D";
        auto it = std::find_if(indexes.begin(), indexes.end(),
                               [&](const TIndexDef& d) { return d.Name == name; });
        if (it == indexes.end()) {
            TIndexDef d;
            d.Name = name;
            d.Unique = unique;
            indexes.append(d);
            columns.append(QList<TIndexColumn>());
            it = indexes.end() - 1;
        }
        it->Expression = it->Expression || expression;
        it->Descending = it->Descending || descending;
        columns[it - indexes.begin()].append({position, column});
    }
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        QList<TIndexColumn>& c = columns[i];
        std::stable_sort(c.begin(), c.end(), [](const TIndexColumn& a, const TIndexColumn& b) {
            return a.position < b.position;
        });
        QStringList names;
        for (const TIndexColumn& col : c)
            names.append(col.name);
        indexes[i].Fields = names.join(u';');
    }
    return indexes;
}

// ODBC cancels a statement handle: the one the query executes right now.
class TOdbcCanceller final : public TCanceller {
public:
    bool wantsStatement() const override { return true; }

protected:
    bool send() override
    {
        const SQLHSTMT stmt = NativeHandle<void*>(m_statement, "void*");
        return stmt && SQL_SUCCEEDED(SQLCancel(stmt));
    }
};

} // namespace

std::shared_ptr<TCanceller> TOdbcDialect::makeCanceller(const QSqlDatabase&, const TSessionConfig&) const
{
    return std::make_shared<TOdbcCanceller>();
}

TTableDefs TOdbcDialect::readTable(TSession& session, const QString& table) const
{
    TTableDefs defs = readQtRecord(session, table);
    const SQLHDBC dbc = connectionHandle(session.db());
    if (!dbc)
        return defs;
    QList<TIndexDef> indexes = catalogIndexes(dbc, {}, table);
    const qsizetype dot = table.lastIndexOf(u'.');
    if (indexes.isEmpty() && dot > 0)
        indexes = catalogIndexes(dbc, table.left(dot), table.mid(dot + 1));
    if (indexes.isEmpty())
        return defs;
    // The primary key Qt read is the unique index over the same fields; a key without an
    // index of its own (a rowid) keeps its own line.
    const TIndexDef* pk = defs.indexes.isEmpty() ? nullptr : &defs.indexes.first();
    bool keyFound = false;
    for (TIndexDef& d : indexes) {
        if (pk && !keyFound && d.Unique
            && ((!pk->Name.isEmpty() && d.Name == pk->Name)
                || d.Fields.compare(pk->Fields, Qt::CaseInsensitive) == 0)) {
            d.Primary = keyFound = true;
        }
    }
    if (pk && !keyFound)
        indexes.prepend(*pk);
    std::stable_sort(indexes.begin(), indexes.end(), [](const TIndexDef& a, const TIndexDef& b) {
        return a.Primary != b.Primary ? a.Primary : a.Name < b.Name;
    });
    defs.indexes = indexes;
    return defs;
}

} // namespace quillmark
