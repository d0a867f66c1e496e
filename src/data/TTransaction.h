#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quillmark {

// A transaction on one connection for a scope: rolled back unless committed. A driver without
// transactions writes each statement as it runs, and this does nothing.
class TTransaction final {
public:
    explicit TTransaction(QSqlDatabase db);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    bool supported() const { return m_supported; }
    // Empty when begun (or not supported); else the driver's reason.
    const QString& beginError() const { return m_beginError; }
    // Empty when committed; else the driver's reason, and the transaction is rolled back.
    QString commit();

private:
    QSqlDatabase m_db;
    bool m_supported = false;
    bool m_active = false;
    QString m_beginError;
};

} // namespace quillmark
