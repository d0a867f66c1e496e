#include "TDefinitionsFixture.h"

#include "base/TError.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/UCancel.h"
#include "db/UFieldType.h"
#include "export/UExportJob.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace quillmark;

namespace {

struct Server {
    const char* name;
    const char* driver; // the Qt driver
    const char* env;    // prefix of the QM_*_ variables; nullptr for an SQLite file
    const char* create; // %1: the table
    const char* rows;   // inserted into %1
    // The columns a DBF field holds: no decimals of 30 digits, times, money texts or GUIDs.
    const char* dbf;
};

// Every column type of the README's table, NULLs, Cyrillic, control characters, timestamps with
// and without fractions and zones, decimals of 30 digits.
const Server servers[] = {
    {"SQLite", "QSQLITE", nullptr,
     "create table %1(id integer, small smallint, big bigint, ok boolean, r real, m money, "
     "d numeric(40,10), s varchar(20), c char(4), t text, b blob, day date, tm time, "
     "ts timestamp, g guid)",
     "insert into %1 values (1, 2, 9223372036854775807, 1, 1.5, 12.5, "
     "'12345678901234567890.1234567890', 'Привет', 'ab', ' two\r\nlines, \"quoted\" ''x'' ', "
     "x'00ff41', '2024-01-02', '03:04:05', '2024-01-02 03:04:05.5', "
     "'{0f8fad5b-d9cb-469f-a165-70867728950e}');"
     "insert into %1 values (2, -3, -1, 0, 1e20, 0.1, -0.5, '', 'Ж', cast(x'c328' as text), x'', "
     "'2024-02-29', '23:59:59.123', '2024-01-02 03:04:05', null);"
     "insert into %1 values (3, null, null, null, null, null, null, null, null, null, null, null, "
     "null, null, null)",
     "id, small, big, ok, r, m, s, c, t, b, day, ts"},
    {"PostgreSQL", "QPSQL", "PG",
     "create table %1(id integer, small smallint, big bigint, ok boolean, r real, f double precision, "
     "m money, d numeric(40,10), n numeric, s varchar(20), nm name, c char(4), t text, j json, "
     "b bytea, day date, tm time, tm6 time(6), tz timetz, ts timestamp, ts6 timestamp(6), "
     "tstz timestamptz, g uuid)",
     "insert into %1 values (1, 2, 9223372036854775807, true, 1.5, 0.1, 12.5, "
     "12345678901234567890.1234567890, 12345.6789, 'Привет', 'name', 'ab', "
     "E' two\\r\\nlines, \"quoted\" ''x'' ', '{\"a\": \"ж\"}', '\\x00ff41', '2024-01-02', '03:04:05', "
     "'03:04:05.123456', '03:04:05+03', '2024-01-02 03:04:05.5', '2024-01-02 03:04:05.123456', "
     "'2024-01-02 03:04:05.25+03', '0f8fad5b-d9cb-469f-a165-70867728950e');"
     "insert into %1 values (2, -3, -1, false, 1e20, -1e-7, -0.5, -0.5, 123456789012345678901234567890, "
     "'', '', 'Ж', '', 'null', "
     "'', '0044-03-15 BC', '23:59:59.123', '00:00:00.0005', '00:00:00-05:30', 'infinity', "
     "'2024-01-02 03:04:05.999', '2024-06-30 23:59:59', null);"
     "insert into %1 (id) values (3)",
     "id, small, big, ok, r, f, s, nm, c, t, j, b, day, ts, ts6, tstz"},
    {"MariaDB", "QMYSQL", "MY",
     "create table %1(id int, tiny tinyint, flag tinyint(1), small smallint, mid mediumint, "
     "big bigint, ubig bigint unsigned, zf int(5) zerofill, r float, f double, "
     "d decimal(40,10), n decimal(30,0), s varchar(20), c char(4), t text, j json, b blob, "
     "vb varbinary(10), day date, tm time, tm3 time(3), dt datetime, dt3 datetime(3), "
     "dt6 datetime(6), ts timestamp null, y year, bits bit(8), e enum('a','ж'), st set('x','y'))",
     "insert into %1 values (1, -5, 1, 2, 3, 9223372036854775807, 18446744073709551615, 42, 1.5, "
     "0.1, 12345678901234567890.1234567890, 123456789012345678901234567890, 'Привет', 'ab', "
     "' two\\r\\nlines, \"quoted\" ''x'' ', '{\"a\": \"ж\"}', x'00ff41', x'41', '2024-01-02', "
     "'-838:59:59', '03:04:05.120', '2024-01-02 03:04:05', '2024-01-02 03:04:05.500', "
     "'2024-01-02 03:04:05.123456', '2024-01-02 03:04:05', 2024, b'101', 'ж', 'x,y');"
     "insert into %1 values (2, 0, 0, -3, -4, -1, 0, 0, 1e20, -1e-7, -0.5, 0, '', 'Ж', "
     "convert(x'efbbbf626f6d' using utf8mb4), 'null', "
     "x'', x'', '0000-00-00', '00:00:00', '00:00:00.000', '0000-00-00 00:00:00', "
     "'2024-01-02 03:04:05.000', '2024-06-30 23:59:59.999999', null, 0, b'0', 'a', '');"
     "insert into %1 (id) values (3)",
     "id, tiny, flag, small, mid, big, r, f, s, c, t, j, b, vb, day, dt, dt3, dt6, ts, e, st"},
};

// The ways a statement reaches the server: as it stands, with a named parameter of a query tab
// (prepared), and built by the program with bound values (prepared, never scanned).
struct Shape {
    const char* name;
    TQuery::TScan scan;
    const char* where; // %1: the compared column
};
const Shape shapes[] = {{"plain", TQuery::TScan::Parameters, ""},
                        {"named parameter", TQuery::TScan::Parameters, " where %1 >= :low"},
                        {"built with binds", TQuery::TScan::None, " where %1 >= ?"}};

// The statement "select <columns> from <from><where>" (and order), shaped so that every row
// with a column of at least 0 comes.
void shapeQuery(TQuery& q, const Shape& shape, const QString& select, const QString& column,
                const QString& order)
{
    q.setSQL({select + QString::fromUtf8(shape.where).arg(column) + order});
    if (shape.scan == TQuery::TScan::None) {
        q.setBinds({0});
    } else if (TParam* p = q.findParam(QStringLiteral("low"))) {
        p->DataType = ftInteger;
        p->Value = QStringLiteral("0");
    }
}

// Each value as its type and its text, as the grid shows it.
QStringList valueTexts(const TRowPacket& rows)
{
    QStringList out;
    for (const TRow& row : rows)
        for (const QVariant& v : row)
            out << QString::number(v.metaType().id()) + u':' + FieldText(v);
    return out;
}

class DriverTextTest : public ::testing::TestWithParam<Server> {
protected:
    QString var(const char* key) const
    {
        return qEnvironmentVariable(QStringLiteral("QM_%1_%2").arg(GetParam().env, key).toUtf8());
    }
    void SetUp() override
    {
        session.config().LibraryName = GetParam().driver;
        if (!GetParam().env) {
            session.config().Params.set("Database", defs.path("text.db"));
        } else {
            ASSERT_FALSE(var("HOST").isEmpty()) << "run the tests through `make test`";
            session.config().Params.set("HostName", var("HOST"));
            session.config().Params.set("Port", var("PORT"));
            session.config().Params.set("Database", var("DB"));
            session.config().Params.set("User_Name", var("USER"));
            session.config().Params.set("Password", var("PASSWORD"));
        }
        session.open();
        // Tests run side by side on one server: a table of this process's own.
        table = QStringLiteral("qm_text_%1").arg(QCoreApplication::applicationPid());
        exec("drop table if exists " + table);
    }
    void TearDown() override
    {
        if (session.connected())
            exec("drop table if exists " + table);
    }
    void exec(const QString& statements)
    {
        for (const QString& sql : statements.split(u';', Qt::SkipEmptyParts)) {
            QSqlQuery q(session.db());
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    }
    // The file's bytes, and the box the export showed (a number too wide for its column).
    QByteArray exportFile(bool driverText, const Shape& shape, const QString& name, bool dos, QString& shown)
    {
        TQuery q(session, shape.scan);
        q.DriverText = driverText;
        const QString columns = name.endsWith(u".dbf") ? QString::fromUtf8(GetParam().dbf)
                                                       : QStringLiteral("*");
        shapeQuery(q, shape, "select " + columns + " from " + table, "id", " order by id");
        const QString file = defs.path(name);
        shown.clear();
        RunExport(
            q, TExportRequest{file, QStringLiteral("t"), dos}, stop,
            TExportHooks{[](const QString&) { return true; }, [&shown](const QString& box) { shown = box; }});
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    TDefinitionsFixture defs;
    TSession session;
    QString table;
    const std::atomic_bool stop{false};
};

TEST_P(DriverTextTest, ExportsTheSameBytesAsTheQtValues)
{
    exec(QString::fromUtf8(GetParam().create).arg(table));
    exec(QString::fromUtf8(GetParam().rows).arg(table));
    const struct {
        const char* file;
        bool dos;
    } cases[] = {{"a.txt", false},  {"a.csv", false},  {"a.sql", false},
                 {"dos.txt", true}, {"dos.sql", true}, {"a.dbf", false}};
    for (const Shape& shape : shapes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ", " + c.file);
            QString boxBefore, boxNow;
            const QByteArray before = exportFile(false, shape, QStringLiteral("old-") + c.file, c.dos,
                                                 boxBefore);
            const QByteArray now = exportFile(true, shape, QStringLiteral("new-") + c.file, c.dos, boxNow);
            EXPECT_GT(before.size(), 100);
            EXPECT_EQ(now, before);
            EXPECT_EQ(boxNow, boxBefore);
        }
    }
}

// The grid and the Data page take the values themselves: a tab's plain statement, one with a
// named parameter, and a statement the program builds (prepared, never scanned).
TEST_P(DriverTextTest, GridValuesAndFieldsAreTheQtOnes)
{
    exec(QString::fromUtf8(GetParam().create).arg(table));
    exec(QString::fromUtf8(GetParam().rows).arg(table));
    const auto rows = [&](bool driverText, const Shape& shape) {
        TQuery q(session, shape.scan);
        q.DriverText = driverText;
        shapeQuery(q, shape, "select * from " + table, "id", " order by id");
        q.open();
        EXPECT_EQ(q.readsDriverText(), driverText);
        QStringList out = valueTexts(q.fetch(100));
        int c = 0;
        for (const TFieldDef& f : q.fields())
            out << QStringLiteral("field %1: %2 %3 %4 %5")
                       .arg(c++)
                       .arg(f.DataType)
                       .arg(f.Size)
                       .arg(f.Precision)
                       .arg(f.Name);
        return out;
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const QStringList now = rows(true, shape);
        const QStringList before = rows(false, shape);
        ASSERT_EQ(now.size(), before.size());
        EXPECT_EQ(now.size(), rows(false, shapes[0]).size()) << "every row";
        for (qsizetype i = 0; i < now.size(); ++i)
            EXPECT_EQ(now[i], before[i]) << "value " << i;
    }
}

// A result closed half-read: a re-run and any other statement on the session go on at once.
TEST_P(DriverTextTest, HalfReadResultClosedLeavesTheSessionFree)
{
    const bool my = GetParam().env == QByteArrayView("MY");
    const QString many = my ? QStringLiteral("select seq, repeat('x', 100) from seq_1_to_300000")
                         : GetParam().env
                             ? QStringLiteral("select i, repeat('x', 100) from generate_series(1, 300000) i")
                             : QStringLiteral("with recursive s(i) as (select 1 union all select i + 1 from "
                                              "s where i < 300000) select i, 'x' from s");
    const QString column = my ? QStringLiteral("seq") : QStringLiteral("i");
    // The third round of each shape inside a transaction block, which closing the result must
    // leave usable (on PostgreSQL a cancel there would abort the whole transaction).
    for (int round = 0; round < 3 * 3; ++round) {
        const Shape& shape = shapes[round / 3];
        SCOPED_TRACE(std::string(shape.name) + ", round " + std::to_string(round % 3));
        if (round % 3 == 2)
            exec("begin");
        TQuery q(session, shape.scan);
        shapeQuery(q, shape, many, column, {});
        q.open();
        EXPECT_EQ(q.fetch(TQuery::PacketRecords).size(), TQuery::PacketRecords);
        q.close();
        TQuery next(session);
        next.setSQL({"select 1 + 1"});
        next.open();
        const TRowPacket rows = next.fetch(5);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(FieldText(rows[0][0]), "2");
        EXPECT_TRUE(next.eof());
        if (round % 3 == 2)
            exec("commit");
    }
    // A result still open as its session closes goes without touching the closed connection.
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        {
            TQuery q(session, shape.scan);
            shapeQuery(q, shape, many, column, {});
            q.open();
            EXPECT_EQ(q.fetch(TQuery::PacketRecords).size(), TQuery::PacketRecords);
            session.close();
        }
        session.open();
    }
}

// Values bound to a prepared statement reach the server as the Qt driver sends them: the
// server gives each back as the text of what it took.
class DriverTextBindTest : public DriverTextTest {};

TEST_P(DriverTextBindTest, BoundValuesOfEveryKindComeBackAsBefore)
{
    const QVariantList binds = {QVariant(),
                                QVariant(QMetaType(QMetaType::Int)),
                                -5,
                                7u,
                                Q_INT64_C(-9223372036854775807),
                                Q_UINT64_C(18446744073709551615),
                                0.1,
                                true,
                                false,
                                QDate(2024, 1, 2),
                                QTime(3, 4, 5, 120),
                                QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 500)),
                                QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
                                QStringLiteral("Привет"),
                                QString(),
                                QStringLiteral(""),
                                QByteArray("\0\xff'", 3),
                                QVariant::fromValue(short(5)),
                                QVariant::fromValue(1.5f),
                                QStringLiteral("12345678901234567890.123456789")};
    const auto values = [&](bool driverText) {
        TQuery q(session, TQuery::TScan::None);
        q.DriverText = driverText;
        // The Qt driver reads a bare marker's column into a buffer of the length the prepared
        // statement told, too short for most values: each value goes through a text column.
        QStringList markers;
        for (qsizetype i = 0; i < binds.size(); ++i)
            markers << QStringLiteral("cast(? as char(100))");
        q.setSQL({"select " + markers.join(u", ")});
        q.setBinds(binds);
        q.open();
        EXPECT_EQ(q.readsDriverText(), driverText);
        QStringList out = valueTexts(q.fetch(5));
        for (const TFieldDef& f : q.fields())
            out << QStringLiteral("field %1 %2 %3").arg(f.DataType).arg(f.Size).arg(f.Precision);
        return out;
    };
    const QStringList before = values(false);
    const QStringList now = values(true);
    ASSERT_EQ(now.size(), before.size());
    EXPECT_EQ(now.size(), binds.size() * 2);
    for (qsizetype i = 0; i < now.size(); ++i)
        EXPECT_EQ(now[i], before[i]) << "value " << i;
}

// A bare marker's column, which the prepared statement describes with no length: its value
// comes whole (the Qt driver's prepared path fails with "Unable to fetch data" there).
TEST_P(DriverTextBindTest, BareMarkerColumnsComeWhole)
{
    TQuery q(session);
    q.setSQL({"select :name, :number"});
    q.params()[0].DataType = ftString;
    q.params()[0].Value = QStringLiteral("Привет, long enough");
    q.params()[1].DataType = ftInteger;
    q.params()[1].Value = QStringLiteral("42");
    q.open();
    const TRowPacket rows = q.fetch(5);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(FieldText(rows[0][0]), "Привет, long enough");
    EXPECT_EQ(FieldText(rows[0][1]), "42");
}

// Cancel query while a prepared statement's rows stream: the server stops sending, the rows read
// stay, and the session answers the next statement at once.
TEST_P(DriverTextBindTest, CancelWhileAPreparedResultStreamsStopsIt)
{
    TQuery q(session);
    shapeQuery(q, shapes[1], "select seq, repeat('x', 100) from seq_1_to_300000", "seq", {});
    q.open();
    EXPECT_EQ(q.fetch(TQuery::PacketRecords).size(), TQuery::PacketRecords);
    ASSERT_TRUE(session.canceller());
    EXPECT_TRUE(session.canceller()->cancelNow());
    QString error;
    while (!q.eof())
        q.fetch(2000, &error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LT(q.rowsFetched(), 300000);
    TQuery next(session);
    next.setSQL({"select 1 + 1"});
    next.open();
    const TRowPacket rows = next.fetch(5);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(FieldText(rows[0][0]), "2");
}

// A prepared statement holds one statement: the server refuses a second one in it, on the
// streamed path as on the Qt driver's.
TEST_P(DriverTextBindTest, SecondStatementInAPreparedOneIsRefused)
{
    exec("create table " + table + " (id int)");
    for (const bool driverText : {true, false}) {
        TQuery q(session, TQuery::TScan::None);
        q.DriverText = driverText;
        q.setSQL({"select id from " + table + " where id >= ?; drop table " + table});
        q.setBinds({0});
        EXPECT_THROW(q.open(), TError);
        TQuery still(session);
        still.setSQL({"select count(*) from " + table});
        EXPECT_NO_THROW(still.open()) << "the table is still there";
    }
}

// Texts and blobs longer than what a prepared statement's row first has room for, shorter and
// longer again row after row, come whole, as values and as their text (a text that starts with
// a byte order mark loses it in the Qt driver's value).
TEST_P(DriverTextBindTest, LongValuesComeWhole)
{
    const auto read = [&](bool driverText, QList<QByteArray>& texts) {
        TQuery q(session, TQuery::TScan::None);
        q.DriverText = driverText;
        q.setSQL(
            {"select seq, repeat('ж', seq * 997 % 7000), repeat(x'00ff41', seq * 613 % 5000), "
             "repeat('a', seq * 3001 % 70000), convert(x'efbbbf626f6d' using utf8mb4), "
             "concat(convert(x'efbbbf' using utf8mb4), repeat('b', seq)) from seq_1_to_12 where seq >= ?"});
        q.setBinds({1});
        q.open();
        EXPECT_EQ(q.readsDriverText(), driverText);
        QStringList out = valueTexts(q.fetch(5));
        const TTextPacket packet = q.fetchText(100);
        for (int r = 0; r < packet.rows(); ++r)
            for (int c = 0; c < packet.columns(); ++c)
                texts << packet.value(r, c).bytes() + char('0' + packet.value(r, c).kind);
        return out;
    };
    QList<QByteArray> textsNow, textsBefore;
    const QStringList now = read(true, textsNow);
    const QStringList before = read(false, textsBefore);
    EXPECT_EQ(now.size(), 5 * 6);
    EXPECT_EQ(now, before);
    EXPECT_EQ(textsNow.size(), 7 * 6);
    EXPECT_EQ(textsNow, textsBefore);
    EXPECT_TRUE(now.contains(u"10:" + QString(4 * 997 % 7000, u'ж')));
}

// The server drops a connection it cannot write a streamed row to within net_write_timeout
// (60 s by default): a grid left half-read for a minute failed with "Unable to fetch data". A
// session lets the server wait as long as it keeps an idle connection.
TEST_P(DriverTextBindTest, AStreamedResultWaitsForItsReaderAsLongAsAnIdleConnection)
{
    QSqlQuery q(session.db());
    ASSERT_TRUE(q.exec("select @@session.net_write_timeout, @@session.wait_timeout, @@global.net_write_timeout"));
    ASSERT_TRUE(q.next());
    EXPECT_GE(q.value(0).toLongLong(), q.value(1).toLongLong());
    EXPECT_GT(q.value(0).toLongLong(), q.value(2).toLongLong());
}

INSTANTIATE_TEST_SUITE_P(Servers, DriverTextTest, ::testing::ValuesIn(servers),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Servers, DriverTextBindTest, ::testing::Values(servers[2]),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
