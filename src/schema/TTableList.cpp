/*
 * Keeps table names in a sorted list without duplicates and fills it from the listings that a
 * comma-separated pattern text asks for. Names and their sort keys sit in two parallel containers,
 * which must change together because lookups search the keys and then use the same index for the
 * names. LoadTableNames drives the rest: TakePattern cuts off one pattern, ListTables fetches its
 * names, addAll merges them, and after the last pattern TableNodeText turns the whole list into
 * node texts.
 */
#include "schema/TTableList.h"

#include "app/TSettings.h"
#include "db/TSchema.h"

#include <algorithm>
#include <numeric>

namespace quillmark {

namespace {
// The C locale has no alphabetical order, and Qt's collator ignores the case setting in the
// sort keys it makes for it; English gives the plain alphabet.
QLocale collationLocale(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : locale;
}
} // namespace

TTableList::TTableList(const QLocale& locale) : m_collator(collationLocale(locale))
{
    // Set before the first sort key is made: keys made under different collator settings cannot be
    // compared with each other, so this must not change while m_keys holds any.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

// Gives the index of the first key not smaller than the given one, or count() when every key is
// smaller, so callers check the index before reading m_keys.
qsizetype TTableList::lowerBound(const QCollatorSortKey& key) const
{
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key,
                                     [](const QCollatorSortKey& a, const QCollatorSortKey& b) {
                                         return a.compare(b) < 0;
                                     });
    return it - m_keys.begin();
}

bool TTableList::contains(const QString& name) const
{
    const QCollatorSortKey key = m_collator.sortKey(name);
    const qsizetype i = lowerBound(key);
    return i < count() && m_keys[size_t(i)].compare(key) == 0;
}

bool TTableList::add(const QString& name)
{
    QCollatorSortKey key = m_collator.sortKey(name);
    const qsizetype i = lowerBound(key);
    if (i < count() && m_keys[size_t(i)].compare(key) == 0)
        return false;
    // The index found is also the place that keeps the order: with "alpha" and "gamma" listed,
    // "Beta" gets index 1. Both containers insert there, or names and keys would no longer match.
    m_names.insert(i, name);
    m_keys.insert(m_keys.begin() + i, std::move(key));
    return true;
}

void TTableList::addAll(const QStringList& names)
{
    // The merge below rebuilds both containers whatever the size of the batch, so up to seven
    // names are inserted singly instead.
    if (names.size() < 8) {
        for (const QString& n : names)
            add(n);
        return;
    }
    // Sort the batch once (stable, so the first of equal names comes first), drop its
    // duplicates, then merge, the names already listed winning ties.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(names.size()));
    for (const QString& n : names)
        keys.push_back(m_collator.sortKey(n));
    // Positions in the batch are sorted rather than the names, so one position leads to both a
    // name and its key.
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
    });

    QStringList mergedNames;
    std::vector<QCollatorSortKey> mergedKeys;
    mergedNames.reserve(m_names.size() + names.size());
    mergedKeys.reserve(m_keys.size() + keys.size());
    size_t old = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t n = size_t(order[k]);
        if (k > 0 && keys[size_t(order[k - 1])].compare(keys[n]) == 0)
            continue;
        while (old < m_keys.size() && m_keys[old].compare(keys[n]) < 0) {
            mergedNames.append(m_names[qsizetype(old)]);
            mergedKeys.push_back(std::move(m_keys[old]));
            ++old;
        }
        // The listed name is not copied here and `old` stays put; a later turn of the while loop,
        // or the loop after the batch, copies it with its own spelling.
        if (old < m_keys.size() && m_keys[old].compare(keys[n]) == 0)
            continue;
        mergedNames.append(names[qsizetype(n)]);
        mergedKeys.push_back(std::move(keys[n]));
    }
    // Listed names that sort after the last name of the batch are still to be copied.
    for (; old < m_keys.size(); ++old) {
        mergedNames.append(m_names[qsizetype(old)]);
        mergedKeys.push_back(std::move(m_keys[old]));
    }
    m_names = std::move(mergedNames);
    m_keys = std::move(mergedKeys);
}

void TTableList::clear()
{
    m_names.clear();
    m_keys.clear();
}

TTableTreeOptions TTableTreeOptions::read(const TSettings& settings)
{
    TTableTreeOptions o;
    o.ShowSystemTables = settings.read(settings::ShowSystemTables);
    o.DeleteQuote = settings.read(settings::DeleteQuote);
    o.Quote = settings.read(settings::Quote);
    return o;
}

namespace {
// Blanks and control characters, as the pattern text's trimming understands them.
bool isBlank(QChar c)
{
    // Tabs and line breaks count as blanks, being below U+0020; a no-break space (U+00A0) does
    // not.
    return c.unicode() <= u' ';
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}
} // namespace

QString TakePattern(QString& rest)
{
    // " EMP% , DEPT" gives "EMP%" and leaves " DEPT"; the next call gives "DEPT" and empties
    // `rest`, and a further call gives an empty pattern.
    const qsizetype comma = rest.indexOf(u',');
    QString pattern;
    if (comma < 0) {
        pattern = trimBlanks(rest);
        rest.clear();
    } else {
        pattern = trimBlanks(QStringView(rest).left(comma));
        // Cut only after the pattern has been copied out, because the view above points into the
        // text of `rest`.
        rest.remove(0, comma + 1);
    }
    return pattern;
}

QString TableNodeText(const QString& listedName, const TTableTreeOptions& options)
{
    if (!options.DeleteQuote || options.Quote.isEmpty())
        return listedName;
    QString text = listedName;
    return text.remove(options.Quote);
}

void ListTables(QStringList& target, const TTableLister& lister, const QString& pattern,
                bool withSystemTables)
{
    target.clear();
    target = lister(pattern, false);
    // Names in both listings are not filtered here. Ordinary tables come first, so when addAll
    // drops a duplicate, their spelling is the one kept.
    if (withSystemTables)
        target += lister(pattern, true);
}

void ListTables(QStringList& target, TSession& session, const QString& pattern,
                bool withSystemTables)
{
    ListTables(
        target,
        [&session](const QString& p, bool system) {
            // The argument order differs: a lister takes the pattern first, schema::ListTables
            // takes the system flag first.
            return schema::ListTables(session, system, p);
        },
        pattern, withSystemTables);
}

QStringList LoadTableNames(TTableList& tableList, const TTableLister& lister,
                           const TTableTreeOptions& options, const QString& patternsText,
                           bool clear)
{
    if (clear)
        tableList.clear();
    QString rest = patternsText;
    QString pattern = TakePattern(rest);
    QStringList scratch;
    do {
        ListTables(scratch, lister, pattern, options.ShowSystemTables);
        // Merged after each pattern, not once at the end, so that a listing that throws later does
        // not lose the names already found.
        tableList.addAll(scratch);
        pattern = TakePattern(rest);
    } while (!pattern.isEmpty());

    // Built from the whole list, so names kept from earlier loads are included when `clear` is
    // false. The text at index i belongs to the name at index i.
    QStringList texts;
    texts.reserve(tableList.count());
    for (const QString& name : tableList.names())
        texts.append(TableNodeText(name, options));
    return texts;
}

QStringList LoadTableNames(TTableList& tableList, TSession& session, const TSettings& settings,
                           const QString& patternsText, bool clear)
{
    return LoadTableNames(
        tableList,
        [&session](const QString& p, bool system) {
            return schema::ListTables(session, system, p);
        },
        TTableTreeOptions::read(settings), patternsText, clear);
}

} // namespace quillmark
