#pragma once

#include "db/TSchema.h"
#include "db/UResultReader.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace quillmark {

class TSession;

struct TParam {
    QString Name;
    int DataType = 0;   // TFieldType; Unknown with no value is refused at open
    QVariant Value;     // invalid: no value; a typed null binds NULL of that type
};

using TRow = QVector<QVariant>;   // invalid QVariant for NULL
using TRowPacket = QVector<TRow>;

// The SQL text with its parameter markers as the scan finds them, rewritten with positional
// "?" markers for the driver. Markers inside literals, and "::", stay as written.
struct TParsedSql {
    QString sql;
    QStringList names;
};
TParsedSql PrepareParameters(const QString& text);

// A query on one session, used on that session's thread only. Forward-only: rows are fetched on
// request and never kept here, so a million-row result costs only what the caller keeps.
class TQuery {
public:
    static constexpr int PacketRecords = 30;
    // A statement the program builds is never scanned for parameters: a name may hold ':'.
    enum class TScan { Parameters, None };

    explicit TQuery(TSession& session, TScan scan = TScan::Parameters);
    ~TQuery();

    // With ParamCheck on, a new text rebuilds the parameters from its markers; a parameter keeps
    // the type and value of an earlier one of the same name.
    void setSQL(const QStringList& lines);
    const QStringList& sql() const { return m_sql; }
    QString text() const;   // each line followed by CR LF
    bool ParamCheck = true;
    // Without ParamCheck: values for the statement's positional "?" markers, bound in order.
    void setBinds(const QVariantList& values) { m_binds = values; }

    QList<TParam>& params() { return m_params; }
    const QList<TParam>& params() const { return m_params; }
    TParam* findParam(const QString& name);

    // Throws TError; a statement without rows fails with "Cursor not returned from Query"
    // after it has run.
    void open();
    void close();
    bool active() const { return m_reader != nullptr; }

    TSession& session() const { return m_session; }
    const QList<TFieldDef>& fields() const { return m_fields; }
    int fieldIndex(const QString& name) const;   // -1 when absent, case ignored
    // Up to maxRows further rows. A row that fails to come raises, unless error is given:
    // then the rows read before it are returned, the error set and the result at its end.
    TRowPacket fetch(int maxRows = PacketRecords, QString* error = nullptr);
    // The same rows as their values' text forms (FieldText), as the exports write them.
    TTextPacket fetchText(int maxRows, QString* error = nullptr);
    bool eof() const { return m_eof; }
    qint64 rowsFetched() const { return m_fetched; }
    // The rows the last fetch gave, kept until the next one.
    const TRowPacket& lastPacket() const { return m_lastPacket; }

    // Off: every value through Qt's driver, as before the driver's own text was read (and
    // MariaDB results, prepared ones too, held whole); the exports are compared against it.
    bool DriverText = true;
    bool readsDriverText() const { return m_reader && m_reader->driverText(); }

private:
    // What a fetched value goes through before it leaves: Booleans the driver gives as 0 and 1
    // become Booleans, fixed-point values that came as doubles get their scale back.
    enum class TAdjust { None, Boolean, Scale };

    void describe();
    void exec(const TParsedSql& parsed, bool publish);
    // What the statement's markers are bound to, in order; throws TError for a missing value.
    QVariantList boundValues(const TParsedSql& parsed);
    bool endOfRows(QString* error);
    QVariant adjusted(int column, QVariant value) const;

    TSession& m_session;
    QStringList m_sql;
    QList<TParam> m_params;
    QVariantList m_binds;
    std::unique_ptr<QSqlQuery> m_query;
    std::unique_ptr<TResultReader> m_reader;   // reads m_query, or a result of its own
    QList<TFieldDef> m_fields;
    QList<TAdjust> m_adjust;
    TRowPacket m_lastPacket;
    bool m_eof = true;
    qint64 m_fetched = 0;
};

// Text form of a value: empty for NULL, ISO dates and times, "True"/"False", shortest exact
// doubles, decimals as the server's digits.
QString FieldText(const QVariant& value);

} // namespace quillmark
