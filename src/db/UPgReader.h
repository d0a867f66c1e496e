#pragma once

#include "db/UResultReader.h"

#include <QSqlDatabase>

#include <memory>
#include <vector>

namespace quillmark {

class TCanceller;

// A PostgreSQL result: rows come through the Qt driver (single-row mode, which converts
// nothing until asked), their text straight from libpq's text result where it already is the
// value's text. A result left half-read is cancelled on the server instead of read to its end.
class TPgReader : public TQtReader {
public:
    // canceller: the session's, given only when the session was outside a transaction block as
    // the statement ran (a cancel inside one would abort the whole transaction).
    static std::unique_ptr<TResultReader> create(QSqlQuery& query, std::shared_ptr<TCanceller> canceller);
    static bool outsideTransaction(const QSqlDatabase& db);

    bool next() override;
    QVariant value(int column) override;
    void appendText(int column, TTextPacket& out) override;
    void abandon() override;
    bool driverText() const override { return true; }

private:
    enum class TForm : quint8 { AsIs, Boolean, Date, Time, Timestamp, TimestampUtc, Careful };
    // The value the Qt driver would make, built from the same text; Qt: the driver builds it.
    enum class TValue : quint8 { Qt, Int, BigInt, Utf8, Latin1, Boolean, Date, Time };

    TPgReader(QSqlQuery& query, std::shared_ptr<TCanceller> canceller)
        : TQtReader(query)
        , m_canceller(std::move(canceller))
    {}
    void learnForms();

    void* m_result = nullptr; // the PGresult of the current row
    int m_row = 0;
    bool m_end = false;
    std::shared_ptr<TCanceller> m_canceller; // inert once the session closed
    std::vector<TForm> m_forms;
    std::vector<TValue> m_values;
};

} // namespace quillmark
