#include "options/font_record.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <cmath>

namespace {

// Windows system colour index -> the palette role that plays its part here.
QColor SystemColor(uint32_t index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 1:  // desktop
    case 4:  // menu
    case 10: // active border
    case 11: // inactive border
    case 30: // menu bar
        return palette.color(QPalette::Window);
    case 2:  // active caption
    case 13: // highlight
    case 27: // gradient active caption
    case 29: // menu highlight
        return palette.color(QPalette::Highlight);
    case 3:  // inactive caption
    case 12: // application workspace
    case 28: // gradient inactive caption
        return palette.color(QPalette::Mid);
    case 5: // window
        return palette.color(QPalette::Base);
    case 6:  // window frame
    case 21: // 3D dark shadow
        return palette.color(QPalette::Shadow);
    case 7: // menu text
        return palette.color(QPalette::WindowText);
    case 9:  // caption text
    case 14: // highlight text
        return palette.color(QPalette::HighlightedText);
    case 0:  // scroll bar
    case 15: // button face
        return palette.color(QPalette::Button);
    case 16: // button shadow
        return palette.color(QPalette::Dark);
    case 17: // grey text
    case 19: // inactive caption text
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return palette.color(QPalette::ButtonText);
    case 20: // button highlight
        return palette.color(QPalette::Light);
    case 22: // 3D light
        return palette.color(QPalette::Midlight);
    case 23: // tooltip text
        return palette.color(QPalette::ToolTipText);
    case 24: // tooltip background
        return palette.color(QPalette::ToolTipBase);
    case 26: // hot-tracked item
        return palette.color(QPalette::Link);
    default: // 8 window text, and anything unknown
        return palette.color(QPalette::Text);
    }
}

// Rounds like the Windows MulDiv: half away from zero.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    return int32_t(std::lround(double(a) * double(b) / double(c)));
}

} // namespace

QFont TFontRecord::ToQFont() const {
    QFont font;
    font.setFamily(Name);
    // The size supersedes the height: a font unit derives the height from the size, so a font
    // text written on a screen of another DPI (size 8, height -13) still draws at its size.
    // Pixels at 96 per inch, the scale the heights are written in.
    if (Size > 0)
        font.setPixelSize(MulDiv(Size, 96, 72));
    else if (Height < 0)
        font.setPixelSize(-Height);
    else if (Height > 0)
        font.setPixelSize(Height);
    font.setWeight(Style & fsBold ? QFont::Bold : QFont::Normal);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    if (Pitch == fpFixed) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::Monospace);
    }
    if (Quality == fqNonAntialiased)
        font.setStyleStrategy(QFont::NoAntialias);
    else if (Quality >= fqAntialiased && Quality <= fqClearTypeNatural)
        font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QColor TFontRecord::ToQColor() const {
    const uint32_t high = Color >> 24;
    if (high == 0xFF)
        return SystemColor(Color & 0xFFFFFF);
    if (Color == 0x1FFFFFFF || Color == 0x20000000) // "none" and "default"
        return SystemColor(8);
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

TFontRecord TFontRecord::FromQFont(const QFont& font, const QColor& color) {
    TFontRecord r;
    r.Charset = 1;
    r.Color = uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
    if (font.pixelSize() > 0) {
        r.Height = -font.pixelSize();
        r.Size = MulDiv(font.pixelSize(), 72, 96);
    } else {
        r.Size = int32_t(std::lround(font.pointSizeF()));
        r.Height = -int32_t(std::lround(font.pointSizeF() * 96.0 / 72.0));
    }
    r.Orientation = 0;
    r.Pitch = font.fixedPitch() ? fpFixed : fpDefault;
    r.Quality = font.styleStrategy() & QFont::NoAntialias       ? fqNonAntialiased
                : font.styleStrategy() & QFont::PreferAntialias ? fqAntialiased
                                                                : fqDefault;
    r.Name = font.family();
    r.Style = (font.weight() >= QFont::Bold ? uint32_t(fsBold) : 0u) |
              (font.italic() ? uint32_t(fsItalic) : 0u) |
              (font.underline() ? uint32_t(fsUnderline) : 0u) |
              (font.strikeOut() ? uint32_t(fsStrikeOut) : 0u);
    return r;
}

TFontRecord TFontRecord::MenuFont() {
    TFontRecord r = FromQFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), Qt::black);
    r.Color = clWindowText;
    return r;
}
