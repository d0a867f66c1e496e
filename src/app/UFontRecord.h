/*
 * Converts the settings file's plain font records to QFont and QColor and back. A QFont holds
 * neither colour nor character set, so fontColor gives the colour and fromQFont takes both from
 * keep.
 */
#pragma once

#include "app/TSettings.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace quillmark {

// Font records to and from what the widgets use.
inline QFont toQFont(const TFontRecord& f)
{
    QFont font(f.Name, f.Size);
    font.setStyleHint(f.Name.contains(QLatin1String("Courier"), Qt::CaseInsensitive)
                          ? QFont::Monospace : QFont::AnyStyle);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}

inline TFontRecord fromQFont(const QFont& font, const TFontRecord& keep = {})
{
    TFontRecord f = keep;
    f.Name = font.family();
    // pointSize() is -1 for a font sized in pixels; the old size then stays.
    f.Size = font.pointSize() > 0 ? font.pointSize() : keep.Size;
    f.Bold = font.bold();
    f.Italic = font.italic();
    f.Underline = font.underline();
    f.StrikeOut = font.strikeOut();
    return f;
}

inline QColor fontColor(const TFontRecord& f, const QPalette& palette = QPalette())
{
    // Any negative value gives the window text colour, whichever system colour it names. Otherwise
    // 0xFF8000 gives red 0, green 128, blue 255.
    if (f.Color < 0)
        return palette.color(QPalette::WindowText);
    return QColor(f.Color & 0xFF, (f.Color >> 8) & 0xFF, (f.Color >> 16) & 0xFF);
}

} // namespace quillmark
