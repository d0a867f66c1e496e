/*
 * Reads and edits an INI file as a list of text lines, so comments, blank lines and unknown text
 * survive a change to one key. Public calls that touch the contents take the shared lock, directly
 * or through another public call, load the lines, scan them with sectionName and entry, and, for a
 * change, save the whole list. The private helpers rely on their caller to hold the lock, which
 * must cover both the load and the save.
 */
#include "base/TIniFile.h"

#include "base/TError.h"
#include "base/USafeFile.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace quillmark {

namespace {

// The mutex is not recursive: a method that holds it must not call another public method that
// locks, or the thread waits for itself for ever.
QMutex& iniLock()
{
    static QMutex lock;
    return lock;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "[name]" with any blanks around; the name itself is trimmed.
bool sectionName(const QString& line, QString& name)
{
    const QStringView t = QStringView(line).trimmed();
    if (!t.startsWith(u'['))
        return false;
    // Text after the bracket is ignored: "[ Login ] x" gives "Login".
    const qsizetype close = t.indexOf(u']');
    if (close < 1)
        return false;
    name = t.mid(1, close - 1).trimmed().toString();
    return true;
}

// "key = value"; lines starting with ';' or '#' are comments.
bool entry(const QString& line, QString& key, QString* value)
{
    const QStringView t = QStringView(line).trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') || t.startsWith(u'['))
        return false;
    // The first "=" splits the line, so "a=b=c" has the key "a" and the value "b=c". A line with
    // nothing before the "=" is no entry.
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return false;
    key = t.left(eq).trimmed().toString();
    if (key.isEmpty())
        return false;
    if (value)
        *value = t.mid(eq + 1).trimmed().toString();
    return true;
}

// Calls f(lineIndex, key, value) for each entry of the named section (all its duplicates).
template<typename F>
void forEachEntry(const QStringList& lines, const QString& section, F f)
{
    // Each header switches this on or off, so entries ahead of the first header belong to no
    // section and a repeated section is picked up again later. The callback returns false to stop
    // the scan.
    bool inside = false;
    QString name, key, value;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (sectionName(lines[i], name)) {
            inside = sameName(name, section);
            continue;
        }
        if (inside && entry(lines[i], key, &value)) {
            if (!f(i, key, value))
                return;
        }
    }
}

QString unableToWrite(const QString& fileName)
{
    return QStringLiteral("Unable to write to %1").arg(QFileInfo(fileName).absoluteFilePath());
}

} // namespace

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

bool TIniFile::exists() const
{
    return QFileInfo(m_fileName).isFile();
}

bool TIniFile::readLines(QStringList& lines) const
{
    lines.clear();
    QByteArray data;
    const TReadStatus status = ReadWholeFile(m_fileName, MaxFileSize, data);
    // A missing file counts as success with no lines, which lets the first write create it. Any
    // other failure returns false, and linesToChange() then refuses the write.
    if (status != TReadStatus::Ok)
        return status == TReadStatus::Missing;
    lines = QString::fromUtf8(data).split(u'\n');
    for (QString& line : lines) {
        // Windows line ends are removed here and writeLines() adds a plain line feed, so a file
        // that had them loses them at the first change.
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // The text "a\nb\n" splits into "a", "b" and an empty piece. Dropping that piece keeps each
    // save from adding a blank line at the end.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

QStringList TIniFile::readLines() const
{
    QStringList lines;
    readLines(lines);
    return lines;
}

QStringList TIniFile::linesToChange() const
{
    // A file that is there but cannot be read whole is never rewritten from what was read.
    QStringList lines;
    if (!readLines(lines))
        throw TError(unableToWrite(m_fileName));
    return lines;
}

void TIniFile::writeLines(const QStringList& lines)
{
    QByteArray data;
    for (const QString& line : lines) {
        data += line.toUtf8();
        data += '\n';
    }
    if (!SaveWholeFile(m_fileName, data))
        throw TError(unableToWrite(m_fileName));
}

QString TIniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    QMutexLocker lock(&iniLock());
    QString result = def;
    bool found = false;
    forEachEntry(readLines(), section, [&](qsizetype, const QString& k, const QString& v) {
        if (!sameName(k, key))
            return true;
        // Stopping at the first match makes it win over later duplicates. A key with nothing after
        // "=" is also a match and gives an empty string, not the default.
        result = v.left(MaxValueLength);
        found = true;
        return false;
    });
    return found ? result : def;
}

bool TIniFile::parseInteger(const QString& text, int& value)
{
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    // Parsed as unsigned and then cast, so that all 32 bits can be given: "0xFF000008" becomes
    // -16777208, the value of clWindowText. On failure the caller's value stays untouched.
    if (t.size() > 2 && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))))
        v = static_cast<int>(t.mid(2).toUInt(&ok, 16));
    else
        v = t.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

int TIniFile::readInteger(const QString& section, const QString& key, int def) const
{
    int value = def;
    // The empty default never parses, so a missing key, an empty value and text that is no number
    // all lead to def.
    return parseInteger(readString(section, key, QString()), value) ? value : def;
}

bool TIniFile::readBool(const QString& section, const QString& key, bool def) const
{
    int value = 0;
    // Any number other than 0 is true; words such as "true" do not parse and give def.
    return parseInteger(readString(section, key, QString()), value) ? value != 0 : def;
}

void TIniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Held from the load to the save; otherwise two threads could start from the same lines and
    // the later save would undo the earlier one. It does not hold back other processes.
    QMutexLocker lock(&iniLock());
    QStringList lines = linesToChange();
    // A line break in a value would turn the rest into entries of their own.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString newLine = key + u'=' + clean;

    // Finds the same line that readString() would, so the new value is the one read back even when
    // the key has duplicates.
    qsizetype keyLine = -1;
    forEachEntry(lines, section, [&](qsizetype i, const QString& k, const QString&) {
        if (!sameName(k, key))
            return true;
        keyLine = i;
        return false;
    });
    if (keyLine >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling and any blanks around
        // "=" go.
        lines[keyLine] = newLine;
    } else {
        // After the last entry of the first section of that name, or a new section at the end.
        qsizetype sectionLine = -1, insertAt = -1;
        QString name, k;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (sectionName(lines[i], name)) {
                // The next header ends the search, even one that repeats the same section name.
                if (sectionLine >= 0)
                    break;
                if (sameName(name, section)) {
                    sectionLine = i;
                    insertAt = i + 1;
                }
            } else if (sectionLine >= 0 && entry(lines[i], k, nullptr)) {
                // Only entries move the insertion point, so blank lines and comments that follow
                // them stay below the new key. For "[A]", "x=1", "", "[B]" the new line goes in at
                // index 2, ahead of the blank line.
                insertAt = i + 1;
            }
        }
        if (sectionLine >= 0) {
            lines.insert(insertAt, newLine);
        } else {
            // Sets the new section apart with one blank line, unless the file is empty or already
            // ends in a blank one.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(u'[' + section + u']');
            lines.append(newLine);
        }
    }
    writeLines(lines);
}

void TIniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void TIniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::deleteKey(const QString& section, const QString& key)
{
    QMutexLocker lock(&iniLock());
    QStringList lines = linesToChange();
    // All duplicates have to go: if only the first were removed, the next one would take effect
    // and the key would seem to come back with another value.
    QList<qsizetype> doomed;
    forEachEntry(lines, section, [&](qsizetype i, const QString& k, const QString&) {
        if (sameName(k, key))
            doomed.append(i);
        return true;
    });
    if (doomed.isEmpty())
        return;
    // Removal runs from the last index to the first, as each removal shifts the lines after it.
    // With 3 and 7, taking out 3 first would move the other line to 6.
    for (qsizetype n = doomed.size() - 1; n >= 0; --n)
        lines.removeAt(doomed[n]);
    writeLines(lines);
}

void TIniFile::eraseSection(const QString& section)
{
    QMutexLocker lock(&iniLock());
    const QStringList lines = linesToChange();
    QStringList kept;
    bool inside = false, changed = false;
    QString name;
    for (const QString& line : lines) {
        // The state changes before the test below, so the header goes along with its lines,
        // comments included. Lines ahead of the first header are kept.
        if (sectionName(line, name))
            inside = sameName(name, section);
        if (inside)
            changed = true;
        else
            kept.append(line);
    }
    if (changed)
        writeLines(kept);
}

void TIniFile::renameSection(const QString& section, const QString& newName)
{
    QMutexLocker lock(&iniLock());
    QStringList lines = linesToChange();
    bool changed = false;
    QString name;
    for (QString& line : lines) {
        if (sectionName(line, name) && sameName(name, section)) {
            // If newName already names another section, reads treat the two as one from then on,
            // and for keys in both the earlier line wins.
            line = u'[' + newName + u']';
            changed = true;
        }
    }
    if (changed)
        writeLines(lines);
}

QStringList TIniFile::sections() const
{
    QMutexLocker lock(&iniLock());
    QStringList result;
    QSet<QString> seen;
    QString name;
    for (const QString& line : readLines()) {
        // Compares case-folded names but returns the spelling of the first header, so "[Login]"
        // followed by "[LOGIN]" gives just "Login".
        if (sectionName(line, name) && !seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            result.append(name);
        }
    }
    return result;
}

bool TIniFile::sectionExists(const QString& section) const
{
    // Takes no lock itself, because sections() does.
    for (const QString& s : sections()) {
        if (sameName(s, section))
            return true;
    }
    return false;
}

TKeyValueList TIniFile::sectionValues(const QString& section) const
{
    QMutexLocker lock(&iniLock());
    TKeyValueList result;
    QSet<QString> seen;
    forEachEntry(readLines(), section, [&](qsizetype, const QString& k, const QString& v) {
        // Skips later duplicates and cuts long values just as readString() does, so both report
        // the same value for a key.
        if (seen.contains(k.toCaseFolded()))
            return true;
        seen.insert(k.toCaseFolded());
        result.append({k, v.left(MaxValueLength)});
        return true;
    });
    return result;
}

QStringList TIniFile::sectionKeys(const QString& section) const
{
    QStringList keys;
    for (const auto& kv : sectionValues(section))
        keys.append(kv.first);
    return keys;
}

} // namespace quillmark
