// A font text from the settings file: parsing never crashes, and whatever it gives writes a
// text that reads back into the same record.
#include "options/font_text.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TFontRecord font;
    TextToFont(font, text);
    TFontRecord again;
    TextToFont(again, FontToText(font));
    if (!(again == font))
        std::abort();
    return 0;
}
