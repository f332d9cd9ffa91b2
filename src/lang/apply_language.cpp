#include "lang/apply_language.h"

#include "lang/built_in_texts.h"
#include "lang/public_texts.h"
#include "lang/text_registration.h"

void ApplyLanguage() {
    // A fresh table for this application only; it goes when this returns, also on an exception.
    const TTextTable table(ChineseTextLines());
    TTextRegistration::RunAll(table, [&table](TTextStage stage) {
        if (stage == TTextStage::PublicTexts)
            PublicTexts = TPublicTexts::Lookup(table);
    });
}
