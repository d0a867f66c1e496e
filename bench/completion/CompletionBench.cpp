// How long the query editor takes to open its completion list with 20,000 tables in the tree:
// from Ctrl+Space to the list on screen, with everything listed (after FROM) and with a typed
// prefix; the goal is 50 ms.
#include "query/TCompletionCatalog.h"
#include "query/TSynEdit.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmark;

namespace {

// Builds a catalog of generated table names, gives a shown editor a provider that asks it, and
// times each sample line through medianMs. Before that, main times the catalog calls alone, so the
// cost of finding names can be told apart from that of opening and drawing the list. The provider
// lambda holds catalog and keyWords by reference, so both are declared before the editor and
// outlive it.
constexpr int TableCount = 20000;
constexpr double GoalMs = 50.0;

// Needs at least one run, since it indexes the sorted times; 15 runs give times[7].
double medianMs(TSynEdit& edit, const QString& line, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        edit.setLines({line});
        // One past the last character, so the caret stands after "sel" at 4.
        edit.setCaret(1, int(line.size()) + 1);
        // Events left by the new text are handled before the clock starts.
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        edit.showCompletion();
        QApplication::processEvents();   // the list drawn
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!edit.completionActive())
            std::fprintf(stderr, "no list for %s\n", qPrintable(line));
        edit.clear();
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is made, because the platform plugin is chosen there; a value
    // already given wins.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QStringList tables;
    for (int i = 0; i < TableCount; ++i)
        tables << QStringLiteral("%1_%2").arg(i % 2 ? "tbl" : "TBL").arg(i, 5, 10, QChar(u'0'));
    // Ignoring case, "TBL_" and "tbl_" compare equal, so the number decides: TBL_00000, tbl_00001,
    // TBL_00002.
    tables.sort(Qt::CaseInsensitive);
    TCompletionCatalog catalog;
    catalog.setTables(TSessionConfig(), tables);
    const QStringList keyWords{"between", "from", "select", "where"};

    TSynEdit edit;
    edit.resize(800, 400);
    edit.show();
    edit.setCompletionProvider([&](const QString& text, int caret) {
        return catalog.completions(text, caret, keyWords);
    });
    QApplication::processEvents();

    const struct {
        const char* name;
        QString line;
    } cases[] = {
        {"all 20,000 tables (select * from |)", "select * from "},
        {"typed prefix (select * from tbl_1|)", "select * from tbl_1"},
        {"key words and tables (sel|)", "sel"},
    };
    {
        QElapsedTimer t;
        t.start();
        // 14 is the length of the text, which puts the caret at its end.
        for (int i = 0; i < 15; ++i)
            catalog.completions(QStringLiteral("select * from "), 14, keyWords);
        std::printf("the list's names alone (select * from |): %.2f ms\n",
                    double(t.nsecsElapsed()) / 1e6 / 15);
    }
    std::printf("completion list with %d tables, median of 15 openings\n", TableCount);
    std::printf("%-40s %10s %10s %8s\n", "case", "ours ms", "goal ms", "ratio");
    for (const auto& c : cases) {
        const double ms = medianMs(edit, c.line, 15);
        std::printf("%-40s %10.2f %10.2f %8.2f\n", c.name, ms, GoalMs, ms / GoalMs);
    }
    return 0;
}
