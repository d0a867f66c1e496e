/*
 * Gives the readers the raw client handle behind a Qt session, the Qt type for each column, and
 * the answer to whether a timestamp's digits can be kept as they are. The timestamp check rests on
 * a table of zone gaps, built from the system time zone on first use and kept unchanged for the
 * rest of the process. The other functions keep no state between calls.
 */
#include "db/UMysqlValues.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QTimeZone>

#include <mysql.h>

#include <utility>
#include <vector>

namespace quillmark {

MYSQL* MysqlConnection(const QSqlDatabase& db)
{
    // The handle comes as an untyped pointer inside a QVariant, so its type name must match before
    // the cast below; Qt may register it under either spelling.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "MYSQL*") != 0 && qstrcmp(h.typeName(), "st_mysql*") != 0))
        return nullptr;
    return *static_cast<MYSQL* const*>(h.constData());
}

QString MysqlErrorText(const char* server, const char* what)
{
    const QString text = QString::fromUtf8(server) + QStringLiteral(" QMYSQL: ") + QLatin1String(what);
    return text.trimmed();
}

QMetaType MysqlQtType(int type, uint flags)
{
    const bool u = flags & UNSIGNED_FLAG;
    switch (type) {
    case MYSQL_TYPE_TINY:
        return QMetaType(u ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT:
        return QMetaType(u ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return QMetaType(u ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR:
        // A year is a plain int even when the column is flagged unsigned.
        return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_LONGLONG:
        return QMetaType(u ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE:
        return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    case 245 /* JSON */:
        // The server uses the same type codes for text and binary columns, so only the flag
        // separates a QString from a QByteArray.
        return QMetaType((flags & BINARY_FLAG) ? QMetaType::QByteArray : QMetaType::QString);
    default:
        return QMetaType(QMetaType::QString); // time (beyond 24 hours), enum, set, bit
    }
}

namespace {

// The gaps of 1901 to 2099, as local seconds counted like UTC ones.
const std::vector<std::pair<qint64, qint64>>& zoneGaps()
{
    static const std::vector<std::pair<qint64, qint64>> gaps = [] {
        std::vector<std::pair<qint64, qint64>> out;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QDateTime from(QDate(1901, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
        int before = zone.offsetFromUtc(from);
        for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
            const qint64 at = t.atUtc.toSecsSinceEpoch();
            // Clocks going from +3600 to +7200 at 01:00 UTC skip local 02:00 to 03:00, which is
            // the pair stored. Clocks put back repeat times but skip none, so they add no pair,
            // yet the offset must still move on for the next comparison.
            if (t.offsetFromUtc > before)
                out.emplace_back(at + before, at + t.offsetFromUtc);
            before = t.offsetFromUtc;
        }
        return out;
    }();
    return gaps;
}

} // namespace

bool MysqlKeepsLocalDigits(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1901 || year > 2099)
        return false;
    const auto& gaps = zoneGaps();
    if (gaps.empty())
        return true;
    // Local seconds as if the zone were UTC: 1970-01-02 01:00:00 gives 86400 + 3600 = 90000. The
    // date must be valid for its day number to mean anything.
    const qint64 local = (QDate(year, month, day).toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400
                         + hour * 3600 + minute * 60 + second;
    // The gap is widened by a second on both sides: for 02:00 to 03:00, the times 01:59:59 and
    // 03:00:00 are refused as well.
    for (const auto& [from, to] : gaps)
        if (local >= from - 1 && local < to + 1)
            return false;
    return true;
}

void MysqlDiscardResults(MYSQL* m)
{
    // Zero means another result is there; both "no more" and an error end the loop. A statement
    // without rows stores no result, so there is nothing to free.
    while (mysql_next_result(m) == 0) {
        if (MYSQL_RES* res = mysql_store_result(m))
            mysql_free_result(res);
    }
}

} // namespace quillmark
