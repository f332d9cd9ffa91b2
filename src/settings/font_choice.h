#pragma once

#include "options/font_record.h"

#include <QColor>
#include <QFont>
#include <optional>

// The font record a font dialog's answer gives, starting from `initial`: the chosen face,
// size and effects, and the chosen colour. What the user left as it was keeps its exact
// stored form (a system colour stays a system colour, a font that only looks the same after
// the round trip through the dialog stays `initial`), so confirming an unchanged dialog
// changes nothing.
TFontRecord ChosenFontRecord(const TFontRecord& initial, const QFont& chosen,
                             std::optional<QColor> chosenColor);
