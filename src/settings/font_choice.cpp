/*
 * Merges a font dialog's answer into a stored font record: the initial and the chosen font both
 * pass through the same QFont conversion, and name and size are taken over only where the two
 * results differ.
 */
#include "settings/font_choice.h"

TFontRecord ChosenFontRecord(const TFontRecord& initial, const QFont& chosen,
                             std::optional<QColor> chosenColor) {
    // The dialog shows face, size and styles; what it does not show stays as it was.
    const TFontRecord shown = TFontRecord::FromQFont(initial.ToQFont(), QColor());
    const TFontRecord picked = TFontRecord::FromQFont(chosen, QColor());
    TFontRecord result = initial;
    if (picked.Name != shown.Name) {
        result.Name = picked.Name;
        result.Pitch = picked.Pitch;
    }
    if (picked.Size != shown.Size || picked.Height != shown.Height) {
        result.Size = picked.Size;
        result.Height = picked.Height;
    }
    result.Style = picked.Style;
    // The record keeps red in the lowest byte: red 255, green 128, blue 0 is stored as 0x0080FF.
    if (chosenColor && chosenColor->isValid() && *chosenColor != initial.ToQColor())
        result.Color = uint32_t(chosenColor->red()) | uint32_t(chosenColor->green()) << 8 |
                       uint32_t(chosenColor->blue()) << 16;
    return result;
}
