#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace quillmark {

// A session's ordered name=value parameters. Keys match without regard to case; setting an
// empty value removes the key, a new key goes to the end.
class TParamList {
public:
    using Entry = QPair<QString, QString>;

    void set(const QString& key, const QString& value)
    {
        const qsizetype i = indexOf(key);
        if (value.isEmpty()) {
            if (i >= 0)
                m_entries.removeAt(i);
        } else if (i >= 0) {
            m_entries[i].second = value;
        } else {
            m_entries.append({key, value});
        }
    }
    // Appends as is, empty values included (a driver section's defaults).
    void append(const QString& key, const QString& value) { m_entries.append({key, value}); }
    QString value(const QString& key) const
    {
        const qsizetype i = indexOf(key);
        return i >= 0 ? m_entries[i].second : QString();
    }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    qsizetype indexOf(const QString& key) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    void clear() { m_entries.clear(); }
    const QList<Entry>& entries() const { return m_entries; }
    bool operator==(const TParamList& o) const { return m_entries == o.m_entries; }

private:
    QList<Entry> m_entries;
};

} // namespace quillmark
