/*
 * Runs the same schema checks on SQLite, PostgreSQL and MariaDB and expects one common structure
 * report and table listing from all of them. A parameterised fixture opens a session for the
 * server under test, and the tests create tables through it, read them back with
 * ReadTableStructure or LoadTableNames and compare the text. Two further tests read one database
 * through both its native driver and ODBC and compare the reports. Tables on the two database
 * servers outlive a run, so tests drop leftovers before creating their own.
 */
#include "base/TError.h"
#include "app/TSettings.h"
#include "db/TSession.h"
#include "schema/UStructure.h"
#include "schema/TTableList.h"

#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace quillmark;

// Readable failure output; found by argument-dependent lookup for QString.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

enum class Server { SQLite, PostgreSQL, MariaDB };

// Also supplies the suffix of the generated test names, so each result must be unique and made of
// letters and digits only.
const char* serverName(Server s)
{
    switch (s) {
    case Server::SQLite: return "SQLite";
    case Server::PostgreSQL: return "PostgreSQL";
    case Server::MariaDB: return "MariaDB";
    }
    return "?";
}

// Joins the two parts, so "QM_PG_" and "PORT" read QM_PG_PORT. An unset variable gives an empty
// string, which open() takes as missing.
QString env(const char* prefix, const char* key)
{
    return qEnvironmentVariable(QByteArray(QByteArray(prefix) + key).constData());
}

// A connected session to one server; the servers' addresses come from the environment.
struct ServerSession {
    Server server;
    // Holds the SQLite database file. It is declared before the session so that the session is
    // destroyed, and the file closed, before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<TSession> session = std::make_unique<TSession>();

    explicit ServerSession(Server s) : server(s) {}

    // Empty on success, else what is missing or failed.
    QString open()
    {
        TSessionConfig& c = session->config();
        // SQLite takes neither prefix; its branch below reads nothing from the environment.
        const char* prefix = server == Server::PostgreSQL ? "QM_PG_" : "QM_MY_";
        if (server == Server::SQLite) {
            c.LibraryName = "QSQLITE";
            c.Params.set("Database", dir.filePath("schema.db"));
        } else {
            c.LibraryName = server == Server::PostgreSQL ? "QPSQL" : "QMYSQL";
            // All five are checked before any is used, so the message can name the missing
            // variable, such as QM_PG_PORT. An empty password counts as missing too.
            for (const char* key : {"HOST", "PORT", "DB", "USER", "PASSWORD"}) {
                if (env(prefix, key).isEmpty())
                    return QStringLiteral("%1%2 is not set: run the tests through `make test`")
                        .arg(QLatin1String(prefix), QLatin1String(key));
            }
            const auto v = [&](const char* key) { return env(prefix, key); };
            c.Params.set("HostName", v("HOST"));
            c.Params.set("Port", v("PORT"));
            c.Params.set("Database", v("DB"));
            c.Params.set("User_Name", v("USER"));
            c.Params.set("Password", v("PASSWORD"));
        }
        // A failed connection becomes a returned message, which lets SetUp report it together with
        // the server's name.
        try {
            session->open();
        } catch (const TError& e) {
            return e.message();
        }
        return {};
    }

    // Wraps a name in the server's quote character and doubles that character inside it. On SQLite
    // and PostgreSQL the name a"b becomes "a""b"; on MariaDB the double quote stays as it is,
    // because the backtick is the quote there.
    QString quoted(const QString& name) const
    {
        const QChar q = server == Server::MariaDB ? u'`' : u'"';
        return q + QString(name).replace(q, QString(2, q)) + q;
    }

    // The assertion leaves only this helper; the calling test is marked failed but runs on.
    void exec(const QString& sql)
    {
        QSqlQuery q(session->db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": "
                                 << q.lastError().text().toStdString();
    }

    // Errors are ignored here, so a drop that fails shows up only in what follows, such as a
    // CREATE TABLE that finds the name taken.
    void dropTable(const QString& name)
    {
        QSqlQuery(session->db()).exec("DROP TABLE IF EXISTS " + quoted(name));
    }
};

class SchemaServersTest : public ::testing::TestWithParam<Server> {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the session
    // without checking it.
    void SetUp() override
    {
        const QString failure = server.open();
        ASSERT_TRUE(failure.isEmpty()) << serverName(GetParam()) << ": " << failure.toStdString();
    }
    ServerSession server{GetParam()};
    QTemporaryDir dir;
    // Each test has a settings file in its own folder, so turning system tables on in one test
    // does not reach the others.
    TSettings settings{dir.filePath("q.ini")};
};

// One schema in every dialect's own spelling of the same types.
void createPeople(ServerSession& s, const QString& p)
{
    // The prefix has to be lower case: dropTable quotes the name while the CREATE statements do
    // not, and PostgreSQL folds unquoted names to lower case.
    s.dropTable(p + "_people");
    s.dropTable(p + "_plain");
    // NULL is spelled out for the timestamp because MariaDB can otherwise make such a column NOT
    // NULL with a default of its own.
    s.exec("CREATE TABLE " + p + "_people (id INTEGER NOT NULL PRIMARY KEY, "
           "name VARCHAR(40) NOT NULL, born DATE, score NUMERIC(12,2), grade SMALLINT, "
           "created TIMESTAMP NULL)");
    s.exec("CREATE UNIQUE INDEX " + p + "_ix_name ON " + p + "_people (name)");
    s.exec("CREATE INDEX " + p + "_ix_grade_born ON " + p + "_people (grade, born)");
    s.exec("CREATE INDEX " + p + "_ix_score_desc ON " + p + "_people (score DESC)");
    s.exec("CREATE TABLE " + p + "_plain (a INTEGER, b VARCHAR(10))");
}

// Each server names a primary key's index its own way; the rest of the line must agree.
QStringList withoutPrimaryIndexName(QStringList report)
{
    // The name column is 30 characters wide. The replacement is padded to that width and the text
    // from position 30 on is kept, so qmsrep_people_pkey on PostgreSQL and PRIMARY on MariaDB give
    // the same line.
    for (QString& line : report)
        if (line.endsWith("[Primary Unique Maintained]"))
            line = QStringLiteral("%1").arg("<primary>", -30) + line.mid(30);
    return report;
}

TEST_P(SchemaServersTest, StructureReportOfTheSharedSchema)
{
    const QString p = "qmsrep";
    createPeople(server, p);
    const TTableStructure people = ReadTableStructure(*server.session, p + "_people");
    // The comparison is exact, padding included. Types with no name in the report leave that
    // column blank, as for score and created, and score's size is the 2 of NUMERIC(12,2). The
    // primary index comes first and the others by name, not in the order they were created.
    EXPECT_EQ(withoutPrimaryIndexName(people.Report), QStringList({
        "Table:   qmsrep_people",
        "",
        "Field name                     Type          Size ",
        "----------                     ----          ---- ",
        "id                             Integer           0 ",
        "name                           String           40 ",
        "born                           Date              0 ",
        "score                                            2 ",
        "grade                          Smallint          0 ",
        "created                                          0 ",
        "",
        "Index name                     Index fields                   Options",
        "----------                     ------------                   -------",
        "<primary>                      id                             [Primary Unique Maintained]",
        "qmsrep_ix_grade_born           grade;born                     [Maintained]",
        "qmsrep_ix_name                 name                           [Unique Maintained]",
        "qmsrep_ix_score_desc           score                          [Descending Maintained]",
    }));
    ASSERT_EQ(people.Fields.size(), 6);
    EXPECT_EQ(people.Fields[1].Details.Lines,
              QStringList({"Field:   name", "Type:    String", "Size:    40"}));
    // A field whose size is 0 gets no Size line in its details, unlike name above.
    EXPECT_EQ(people.Fields[5].Details.Lines, QStringList({"Field:   created", "Type:    "}));

    const TTableStructure plain = ReadTableStructure(*server.session, p + "_plain");
    EXPECT_EQ(plain.Report.last(), "b                              String           10 ");
    // Title, blank line, two heading lines and two fields make six: a table without indexes has no
    // index section at all.
    EXPECT_EQ(plain.Report.size(), 6);
}

TEST_P(SchemaServersTest, OddTableNamesAreListedAsTheyAreAndReadSafely)
{
    const QString victim = "qmsn_victim";
    // Each name breaks a different shortcut: embedded quotes, a statement separator, letters
    // outside ASCII, text that would end a string literal and drop the victim table, quotes that
    // belong to the name, and capitals that PostgreSQL would fold if unquoted.
    const QStringList odd = {
        "qmsn quoted \"name\"", "qmsn semi;colon", "qmsn Straße таблица",
        "qmsn x'); DROP TABLE qmsn_victim; --", "\"qmsn wrapped\"", "Inventory_qmsn"};
    for (const QString& n : odd + QStringList{victim})
        server.dropTable(n);
    for (const QString& n : odd)
        server.exec("CREATE TABLE " + server.quoted(n) + " (id INTEGER)");
    server.exec("CREATE TABLE " + victim + " (v INTEGER)");

    TTableList list;
    QStringList listed = LoadTableNames(list, *server.session, settings, "%qmsn%", true);
    QStringList expected = odd + QStringList{victim};
    // Servers list tables in different orders, so both sides are sorted before comparing.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);

    for (const QString& n : odd) {
        SCOPED_TRACE(n.toStdString());
        // Catching the error inside the loop lets the remaining names be tried after one of them
        // fails.
        try {
            const TTableStructure s = ReadTableStructure(*server.session, n);
            EXPECT_EQ(s.Report.first(), "Table:   " + n);
            ASSERT_EQ(s.Fields.size(), 1);
            EXPECT_EQ(s.Fields[0].Name, "id");
        } catch (const TError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    // The victim still has its column v, so the DROP TABLE text inside one of the names was never
    // executed.
    EXPECT_EQ(ReadTableStructure(*server.session, victim).Fields.value(0).Name, "v");
    for (const QString& n : odd + QStringList{victim})
        server.dropTable(n);
}

TEST_P(SchemaServersTest, SystemTablesFollowTheSettingAtEachLoad)
{
    // Qt's MariaDB driver lists no system tables; the others name one we can look for.
    const QString system = GetParam() == Server::SQLite       ? "sqlite_master"
                           : GetParam() == Server::PostgreSQL ? "pg_catalog.pg_class"
                                                              : QString();
    server.dropTable("qmsys_user");
    server.exec("CREATE TABLE qmsys_user (id INTEGER)");
    // Patterns are separated by commas. Where there is no system table to look for, the same
    // pattern stands twice, and the table must still be listed only once.
    const QString patterns = "qmsys%, " + (system.isEmpty() ? "qmsys%" : system);
    TTableList list;
    EXPECT_EQ(LoadTableNames(list, *server.session, settings, patterns, true),
              QStringList({"qmsys_user"}));
    // The same list object is used for both loads, so the second one must pick up the changed
    // setting rather than repeat its earlier answer.
    settings.write(settings::ShowSystemTables, true);
    const QStringList withSystem = LoadTableNames(list, *server.session, settings, patterns, true);
    EXPECT_TRUE(withSystem.contains("qmsys_user"));
    if (!system.isEmpty())
        EXPECT_TRUE(withSystem.contains(system));
    server.dropTable("qmsys_user");
}

TEST_P(SchemaServersTest, MissingTableIsAnError)
{
    EXPECT_THROW(ReadTableStructure(*server.session, "qmsn_no_such_table"), TError);
}

// The last argument names each instance after its server, so a failure or a test filter reads
// SQLite rather than an index.
INSTANTIATE_TEST_SUITE_P(Servers, SchemaServersTest,
                         ::testing::Values(Server::SQLite, Server::PostgreSQL, Server::MariaDB),
                         [](const auto& info) { return std::string(serverName(info.param)); });

} // namespace

namespace {

// The report's index lines, after its "Index name" heading and the rule below it.
QStringList indexLines(const QStringList& report)
{
    // Adding 2 skips the heading and the rule under it. A report without indexes has no heading,
    // and the result is then an empty list.
    const qsizetype heading = report.indexOf(QRegularExpression("^Index name .*"));
    return heading < 0 ? QStringList() : withoutPrimaryIndexName(report.mid(heading + 2));
}

// A SQLite file read over the SQLite ODBC driver lists the same indexes as read natively.
TEST(SchemaOdbcTest, StructureReportOverOdbcListsEveryIndex)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("odbc.db");
    TSession native;
    native.config().LibraryName = "QSQLITE";
    native.config().Params.set("Database", file);
    native.open();
    // Some indexes here are only implied. SQLite keeps none for an INTEGER PRIMARY KEY, yet the
    // report counts one for people beside the two created by name; pairs gets one from its
    // two-column key and one from UNIQUE (c).
    for (const char* sql : {
             "CREATE TABLE people (id INTEGER PRIMARY KEY, email VARCHAR(40) NOT NULL, "
             "name TEXT, grade SMALLINT)",
             "CREATE UNIQUE INDEX ix_email ON people (email)",
             "CREATE INDEX ix_grade_name ON people (grade, name)",
             "CREATE TABLE pairs (a INTEGER, b VARCHAR(10), c INTEGER, PRIMARY KEY (a, b), UNIQUE (c))",
             "CREATE TABLE plain (a INTEGER)"}) {
        QSqlQuery q(native.db());
        ASSERT_TRUE(q.exec(sql)) << sql << ": " << q.lastError().text().toStdString();
    }
    TSession odbc;
    odbc.config().LibraryName = "QODBC";
    // For Qt's ODBC driver the database name may be a whole connection string, so the driver and
    // the file travel in this one parameter.
    odbc.config().Params.set("Database", "DRIVER={SQLite3};Database=" + file);
    odbc.open();
    struct Case {
        const char* table;
        qsizetype indexes;
    } const cases[] = {{"people", 3}, {"pairs", 2}, {"plain", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QStringList expected = indexLines(ReadTableStructure(native, c.table).Report);
        // The fixed count keeps the comparison below from passing on two equally empty lists.
        EXPECT_EQ(expected.size(), c.indexes);
        EXPECT_EQ(indexLines(ReadTableStructure(odbc, c.table).Report), expected);
    }
}

// Over the PostgreSQL ODBC driver the whole report is the one the native driver gives.
TEST(SchemaOdbcTest, StructureReportOverOdbcToPostgreSqlIsTheNativeOne)
{
    // Takes the full variable name and hides the two-part env function above within this test.
    const auto env = [](const char* name) { return qEnvironmentVariable(name); };
    ASSERT_FALSE(env("QM_PG_HOST").isEmpty()) << "run the tests through `make test`";
    TSession native;
    native.config().LibraryName = "QPSQL";
    for (auto [key, name] : {std::pair{"HostName", "QM_PG_HOST"}, {"Port", "QM_PG_PORT"},
                             {"Database", "QM_PG_DB"}, {"User_Name", "QM_PG_USER"},
                             {"Password", "QM_PG_PASSWORD"}})
        native.config().Params.set(key, env(name));
    native.open();
    // The table may remain from an interrupted run, so it is dropped first. Its three indexes come
    // from the primary key, the UNIQUE email and the descending qmodbc_n.
    for (const char* sql : {"DROP TABLE IF EXISTS qmodbc_people",
                            "CREATE TABLE qmodbc_people (id INTEGER PRIMARY KEY, "
                            "email VARCHAR(40) UNIQUE, n INTEGER)",
                            "CREATE INDEX qmodbc_n ON qmodbc_people (n DESC, id)"}) {
        QSqlQuery q(native.db());
        ASSERT_TRUE(q.exec(sql)) << sql << ": " << q.lastError().text().toStdString();
    }
    TSession odbc;
    odbc.config().LibraryName = "QODBC";
    odbc.config().Params.set(
        "Database", QStringLiteral("DRIVER={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;UID=%4;PWD=%5")
                        .arg(env("QM_PG_HOST"), env("QM_PG_PORT"), env("QM_PG_DB"), env("QM_PG_USER"),
                             env("QM_PG_PASSWORD")));
    odbc.open();
    const QStringList expected = ReadTableStructure(native, "qmodbc_people").Report;
    EXPECT_EQ(indexLines(expected).size(), 3);
    // Index names are compared as they are, the primary key's included, because both sessions read
    // the same table on the same server.
    EXPECT_EQ(ReadTableStructure(odbc, "qmodbc_people").Report, expected);
    QSqlQuery(native.db()).exec("DROP TABLE qmodbc_people");
}

} // namespace
