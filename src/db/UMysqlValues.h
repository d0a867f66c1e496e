#pragma once

#include <QMetaType>
#include <QSqlDatabase>
#include <QString>

struct st_mysql;

namespace quillmark {

// What both MariaDB/MySQL readers (the streamed text results and the streamed prepared ones)
// need to agree with the Qt driver.

// The connection behind a QMYSQL session; nullptr when it is not one or not open.
st_mysql* MysqlConnection(const QSqlDatabase& db);
// The driver's error text: the server's message, then the driver's words.
QString MysqlErrorText(const char* server, const char* what);
// The Qt driver's value type of a column (MYSQL_TYPE_*, field flags).
QMetaType MysqlQtType(int type, uint flags);
// Whether a timestamp keeps its digits as the Qt driver's local time: it moves a time that
// falls in a gap of the zone (clocks put forward); known for the years 1901 to 2099.
bool MysqlKeepsLocalDigits(int year, int month, int day, int hour, int minute, int second);
// Further results of a multi-statement text, read and dropped: else the next statement is
// "out of sync".
void MysqlDiscardResults(st_mysql* m);

} // namespace quillmark
