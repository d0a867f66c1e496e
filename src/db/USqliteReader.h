#pragma once

#include "db/UResultReader.h"

#include <memory>

struct sqlite3_stmt;

namespace quillmark {

// An SQLite result read from its statement: the values Qt would make, and their text straight
// from sqlite3_column_text where that already is the text (no UTF-16 on the way).
class TSqliteReader : public TResultReader {
public:
    // After the query has run, its statement stands on the first row (if there is one).
    static std::unique_ptr<TResultReader> create(QSqlQuery& query);

    QSqlRecord record() const override;
    bool next() override;
    QString error() const override { return m_error; }
    bool isNull(int column) override;
    QVariant value(int column) override;
    void appendText(int column, TTextPacket& out) override;

private:
    TSqliteReader(QSqlQuery& query, sqlite3_stmt* stmt)
        : m_query(query)
        , m_stmt(stmt)
    {}

    QSqlQuery& m_query;
    sqlite3_stmt* m_stmt;
    bool m_first = true;
    bool m_end = false;
    QString m_error;
};

} // namespace quillmark
