#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace quillmark {

class TSession;
class TSettings;

// The data module's table list: sorted in the locale's order without regard to letter case;
// a name equal to one already present (case ignored) is dropped, so the first one added stays.
// Lives for the whole session so that pattern loads add to it. Main thread only.
class TTableList {
public:
    explicit TTableList(const QLocale& locale = QLocale());

    // False when an equal name is already present.
    bool add(const QString& name);
    // Same result as adding the names one by one in order, in O(n log n).
    void addAll(const QStringList& names);
    void clear();

    const QStringList& names() const { return m_names; }
    qsizetype count() const { return m_names.size(); }
    bool contains(const QString& name) const;

private:
    qsizetype lowerBound(const QCollatorSortKey& key) const;

    QCollator m_collator;
    QStringList m_names;
    std::vector<QCollatorSortKey> m_keys;   // m_keys[i] is the sort key of m_names[i]
};

// The three settings a table tree load reads, each time it runs.
struct TTableTreeOptions {
    bool ShowSystemTables = false;
    bool DeleteQuote = false;
    QString Quote;

    static TTableTreeOptions read(const TSettings& settings);
};

// Takes the first comma-separated pattern off `rest`, trimmed of blanks and control characters.
// Without a comma the whole text is the pattern and `rest` becomes empty.
QString TakePattern(QString& rest);

// A table node's text: the listed name without any occurrence of the quote text when
// DeleteQuote is on. This text is the table's name everywhere afterwards.
QString TableNodeText(const QString& listedName, const TTableTreeOptions& options);

// One schema listing: the names matching one pattern (empty: all), tables or system tables.
using TTableLister = std::function<QStringList(const QString& pattern, bool systemTables)>;

// Fills target (emptied first) with the tables matching the pattern, then, when asked, the
// system tables matching it, each in the order listed.
void ListTables(QStringList& target, const TTableLister& lister, const QString& pattern,
                bool withSystemTables);
void ListTables(QStringList& target, TSession& session, const QString& pattern,
                bool withSystemTables);

// The list part of LoadTables: empties the list when `clear` is set, lists every pattern of the
// text up to the first empty one (at least once, so an empty text lists all), merges the names
// into the list and returns the node texts in list order. Throws TError when a listing fails;
// names of the patterns listed before the failure stay in the list.
QStringList LoadTableNames(TTableList& tableList, const TTableLister& lister,
                           const TTableTreeOptions& options, const QString& patternsText,
                           bool clear);
// Same, listing on the session and reading the options from the settings now.
QStringList LoadTableNames(TTableList& tableList, TSession& session, const TSettings& settings,
                           const QString& patternsText, bool clear);

} // namespace quillmark
