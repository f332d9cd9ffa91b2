#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

// A font as the settings file knows it: the nine fields of the font text, kept as read so that
// text -> record -> text is exact. Qt has no character set or orientation; they are kept but
// do not change drawing. A plain value: any thread may call every method on its own copy.
struct TFontRecord {
    enum TStyle : uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    enum TPitch : int32_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };
    enum TQuality : int32_t {
        fqDefault = 0,
        fqDraft,
        fqProof,
        fqNonAntialiased,
        fqAntialiased,
        fqClearType,
        fqClearTypeNatural
    };
    // System colour "window text" (high byte 0xFF, low byte the system colour index).
    static constexpr uint32_t clWindowText = 0xFF000008u;

    int32_t Charset = 1;           // DEFAULT_CHARSET
    uint32_t Color = clWindowText; // 0x00BBGGRR or 0xFF0000nn (system colour nn)
    int32_t Height = -11;          // logical units at 96 dpi; negative = character height
    int32_t Orientation = 0;       // tenths of a degree
    int32_t Pitch = fpDefault;
    int32_t Quality = fqDefault;
    int32_t Size = 8; // points
    QString Name = QStringLiteral("Tahoma");
    uint32_t Style = 0; // TStyle bits

    bool operator==(const TFontRecord&) const = default;

    // The Qt font: pixel size from Size at 96 dpi (Size 8 -> 11 pixels, whatever the Height),
    // from the Height only when there is no Size; styles, fixed pitch and antialiasing as
    // recorded.
    QFont ToQFont() const;
    // The drawing colour; system colours map to the application palette.
    QColor ToQColor() const;
    // The record of a Qt font and colour (the colour as 0x00BBGGRR).
    static TFontRecord FromQFont(const QFont& font, const QColor& color);
    // The menu font: the desktop's general font in the window-text colour.
    static TFontRecord MenuFont();
};
