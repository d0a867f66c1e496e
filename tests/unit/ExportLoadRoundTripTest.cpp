#include "QtPrint.h"
#include "TSqliteFile.h"

#include "data/TClientDataSet.h"
#include "data/ULoadData.h"
#include "db/TSession.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmark::test {
QStringList ExportSelect(TSession& session, const QString& select, const QString& fileName,
                         bool stopped);
}

namespace quillmark {
namespace {

// What the export writes as text, the load reads back row for row, each value trimmed, in
// both code pages' forms and with characters outside the basic plane.
TEST(ExportLoadRoundTrip, TextFileLoadsBackIntoACopyOfTheTable)
{
    QTemporaryDir dir;
    TSession session;
    OpenSqliteFile(session, dir.filePath("t.db"));
    QSqlQuery q(session.db());
    for (const char* t : {"src", "dst"})
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (ID integer, PARENT_ID integer, "
                                          "NAME varchar(10), NOTE text)").arg(QLatin1String(t))));
    ASSERT_TRUE(q.exec(QString::fromUtf8(
        "insert into src values (1, null, '  Ωmega ', 'x'), (2, 1, 'a\xF0\x9F\x98\x80" "bcdefghi', 'y'), "
        "(3, 2, 'Иван', 'two\r\nlines')")));

    const QString file = dir.filePath("src.txt");
    ASSERT_EQ(test::ExportSelect(session, "select NAME, NOTE, PARENT_ID, ID from src", file, false),
              QStringList());

    TClientDataSet rows(session);
    rows.setStatement({"select * from", "dst", "", ""});
    rows.open();
    LoadDataFromFile(rows, file, false);
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.ChangeCount(), 3);
    const QStringList expected[] = {
        {"1", "", "Ωmega", "x"},
        {"2", "1", QString::fromUtf8("a\xF0\x9F\x98\x80" "bcdefghi"), "y"},   // ten characters
        {"3", "2", "Иван", "two lines"},
    };
    for (int r = 0; r < 3; ++r) {
        QStringList got;
        for (int f = 0; f < 4; ++f)
            got << rows.fieldText(r, f);
        EXPECT_EQ(got, expected[r]) << "row " << r;
    }
}

} // namespace
} // namespace quillmark
