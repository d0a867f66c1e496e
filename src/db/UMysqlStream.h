#pragma once

#include "db/UResultReader.h"

#include <QSqlDatabase>

#include <memory>
#include <vector>

namespace quillmark {

class TCanceller;

// A MariaDB/MySQL result streamed row by row from the server (mysql_use_result) instead of
// held whole in memory as the Qt driver does. The values are the ones the Qt driver makes; the
// text comes straight from the row's strings. While it is open the connection runs nothing
// else; a result left half-read is stopped on the server (KILL QUERY) rather than read out.
class TMysqlStream : public TResultReader {
public:
    // Runs an unbound statement on the connection; throws TError with the driver's text.
    // A statement without rows throws "Cursor not returned from Query" after it has run.
    // canceller: the session's, which stops a half-read result.
    static std::unique_ptr<TResultReader> run(const QSqlDatabase& db, const QString& sql,
                                              std::shared_ptr<TCanceller> canceller);
    ~TMysqlStream() override;

    QSqlRecord record() const override { return m_record; }
    bool next() override;
    QString error() const override { return m_error; }
    bool isNull(int column) override;
    QVariant value(int column) override;
    void appendText(int column, TTextPacket& out) override;
    void abandon() override;

private:
    enum class TForm : quint8 { AsIs, Bytes, Date, Timestamp, Careful };

    TMysqlStream() = default;
    void finish();

    std::shared_ptr<TCanceller> m_canceller; // inert once the session closed
    QSqlDatabase m_db;       // to see whether the connection is still the one the result is on
    void* m_mysql = nullptr; // MYSQL*
    void* m_res = nullptr;   // MYSQL_RES*
    char** m_row = nullptr;
    unsigned long* m_lengths = nullptr;
    bool m_end = false;
    bool m_exact = true; // decimals and doubles as text
    QString m_error;
    QSqlRecord m_record;
    std::vector<int> m_types; // MYSQL_TYPE_*
    std::vector<uint> m_flags;
    std::vector<TForm> m_forms;
};

} // namespace quillmark
