#include "QtPrint.h"
#include "TSqliteFile.h"

#include "data/TClientDataSet.h"
#include "data/ULoadData.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "dbf/TCodePage.h"
#include "export/UExportJob.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace quillmark {
namespace {

// What the export writes as text, the load reads back row for row and field for field, each
// value trimmed, in both code pages: values with lone line feeds and carriage returns, a value
// cut at its column's width, characters outside the basic plane, empty strings and NULLs (the
// file has blanks for both, so both come back empty).
TEST(ExportLoadRoundTrip, TextFileLoadsBackIntoACopyOfTheTable)
{
    QTemporaryDir dir;
    TSession session;
    OpenSqliteFile(session, dir.filePath("t.db"));
    QSqlQuery q(session.db());
    for (const char* t : {"src", "dst"})
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (ID integer, PARENT_ID integer, "
                                          "NAME varchar(10), NOTE text)").arg(QLatin1String(t))));
    const QString smile = QString::fromUtf8("a\xF0\x9F\x98\x80" "bcdefghi");   // ten characters
    const struct {
        QVariant parent, name, note;
        QStringList back;   // PARENT_ID, NAME, NOTE as loaded
    } rowsIn[] = {
        {{}, "  Ωmega ", "x", {"", "Ωmega", "x"}},
        {1, smile, "y", {"1", smile, "y"}},
        {2, "Иван", "two\r\nlines", {"2", "Иван", "two lines"}},
        {3, "lf", "one\ntwo", {"3", "lf", "one\ntwo"}},
        {4, "cr", "one\rtwo", {"4", "cr", "one\rtwo"}},
        {5, "abcdefghi\nj", "cut after the line feed", {"5", "abcdefghi", "cut after the line feed"}},
        {6, "", "", {"6", "", ""}},
        {{}, {}, {}, {"", "", ""}},
        {7, "Ёлка", "ёж\nи еж", {"7", "Ёлка", "ёж\nи еж"}},
    };
    ASSERT_TRUE(q.prepare("insert into src values (?, ?, ?, ?)"));
    int id = 0;
    for (const auto& r : rowsIn) {
        q.addBindValue(++id);
        for (const QVariant& v : {r.parent, r.name, r.note})
            q.addBindValue(v.isValid() ? v : QVariant(QMetaType::fromType<QString>()));
        ASSERT_TRUE(q.exec());
    }

    dbf::setOemCodePage("CP866");
    for (const bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "WIN");
        const QString file = dir.filePath(dos ? "dos.txt" : "win.txt");
        {
            TQuery result(session);
            result.setSQL({"select NAME, NOTE, PARENT_ID, ID from src order by ID"});
            QStringList boxes;
            const std::atomic_bool stop{false};
            RunExport(result, TExportRequest{file, "src", dos}, stop,
                      TExportHooks{[](const QString&) { return true; },
                                   [&](const QString& text) { boxes << text; }});
            ASSERT_EQ(boxes, QStringList());
        }
        TClientDataSet rows(session);
        rows.setStatement({"select * from", "dst", "", ""});
        rows.open();
        LoadDataFromFile(rows, file, dos);
        ASSERT_EQ(rows.rowCount(), int(std::size(rowsIn)));
        EXPECT_EQ(rows.ChangeCount(), rows.rowCount());
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList expected{QString::number(r + 1)};
            for (const QString& v : rowsIn[r].back)
                expected << (dos ? dbf::toOemText(v) : v);
            QStringList got;
            for (int f = 0; f < 4; ++f)
                got << rows.fieldText(r, f);
            EXPECT_EQ(got, expected) << "row " << r + 1;
        }
    }
    dbf::setOemCodePage({});
}

} // namespace
} // namespace quillmark
