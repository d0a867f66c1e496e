#pragma once

#include "base/TIniFile.h"
#include "app/USettingsKeys.h"

#include <QString>
#include <QStringList>

namespace quillmark {

// A font record of the settings file. Plain values, so the core needs no GUI; the GUI turns it
// into a QFont and a text colour (UFontRecord.h).
struct TFontRecord {
    static constexpr int DefaultCharSet = 1;
    static constexpr int clWindowText = -16777208;   // system colour "window text"

    QString Name = QStringLiteral("Courier New");
    int CharSet = DefaultCharSet;
    int Size = 10;
    int Color = clWindowText;   // red in the low byte; negative values name system colours
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const TFontRecord&) const = default;
};

// The user's settings file. One per process, passed to whoever needs it.
class TSettings {
public:
    explicit TSettings(QString fileName);

    // The running executable's path with its extension replaced by ".ini"; for an installed
    // program $XDG_CONFIG_HOME/quillmark/quillmark.ini (TFileLocations).
    static QString defaultFileName();

    TIniFile& ini() { return m_ini; }
    const TIniFile& ini() const { return m_ini; }

    bool read(const TBoolSetting& s) const;
    int read(const TIntSetting& s) const;
    QString read(const TStringSetting& s) const;
    void write(const TBoolSetting& s, bool value);
    void write(const TIntSetting& s, int value);
    void write(const TStringSetting& s, const QString& value);

    // Target and reference may be the same object: the reference is copied first.
    void loadFont(const QString& section, TFontRecord& target, const TFontRecord& reference) const;
    void saveFont(const QString& section, const TFontRecord& font);

    QStringList readKeyWords() const;
    void writeKeyWords(const QStringList& words);

private:
    TIniFile m_ini;
};

// The ";"-separated list with double-quoted items used for the key words.
QStringList ReadDelimited(const QString& text);
QString WriteDelimited(const QStringList& items);

} // namespace quillmark
