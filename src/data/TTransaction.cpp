/*
 * Begins a transaction in the constructor and ends it in commit() or, failing that, in the
 * destructor; m_active tells whether there is still something to roll back.
 */
#include "data/TTransaction.h"

#include <QSqlDriver>
#include <QSqlError>

namespace quillmark {

TTransaction::TTransaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    m_supported = m_db.driver() && m_db.driver()->hasFeature(QSqlDriver::Transactions);
    if (!m_supported)
        return;
    m_active = m_db.transaction();
    if (!m_active)
        m_beginError = m_db.lastError().text().trimmed();
}

TTransaction::~TTransaction()
{
    if (m_active)
        m_db.rollback();
}

QString TTransaction::commit()
{
    if (!m_active)
        return {};
    if (m_db.commit()) {
        m_active = false;
        return {};
    }
    // m_active stays set after a failed commit, so the destructor does the rollback.
    return m_db.lastError().text().trimmed();
}

} // namespace quillmark
