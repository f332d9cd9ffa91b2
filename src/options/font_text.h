#pragma once

#include "options/font_record.h"

#include <QString>

// The font text of the settings file: fixed 8-digit upper-case hex fields (character set,
// colour, height, orientation, pitch, quality, size, face-name length), the face name, the
// style-text length and the style text, e.g.
// 00000001FF000008FFFFFFF50000000000000000000000000000000800000006Tahoma00000002[]
QString FontToText(const TFontRecord& font);

// Applies a font text to `font`. An empty text changes nothing; a text that does not parse
// (cut short, a non-hex field, an unknown style name) makes `font` the menu font.
void TextToFont(TFontRecord& font, const QString& text);
