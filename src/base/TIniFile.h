#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quillmark {

using TKeyValueList = QList<QPair<QString, QString>>;

// An INI text file read and written on every call: no cache, so other tools' changes are seen.
// Sections and keys match without regard to case; the first of duplicate keys wins.
// Every write replaces the file whole through a temporary file, so a crash or a full disk never
// leaves it half written; a file that exists but cannot be read whole (not a regular file, no
// read permission, too large) reads as empty and is never written. All instances share one
// lock: an export job writes from its own thread.
class TIniFile {
public:
    static constexpr int MaxValueLength = 2047;
    // Larger files are not read: reads give defaults and writes fail rather than lose them.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    explicit TIniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }
    bool exists() const;

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);
    // Gives every header of the section the new name (for a change of letter case).
    void renameSection(const QString& section, const QString& newName);

    QStringList sections() const;
    QStringList sectionKeys(const QString& section) const;
    TKeyValueList sectionValues(const QString& section) const;
    bool sectionExists(const QString& section) const;

    // Integer parsing of the settings file: decimal, or "0x"/"0X" hexadecimal when longer than 2.
    static bool parseInteger(const QString& text, int& value);

private:
    // False when the file exists but could not be read whole; lines are then empty.
    bool readLines(QStringList& lines) const;
    QStringList readLines() const;
    // The lines a write starts from; throws when the file cannot be read.
    QStringList linesToChange() const;
    void writeLines(const QStringList& lines);

    QString m_fileName;
};

} // namespace quillmark
