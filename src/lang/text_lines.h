#pragma once

#include "lang/text_registration.h"
#include "lang/text_table.h"

#include <QString>
#include <functional>
#include <vector>

// A window's texts as a table: each line names a stored text key, its English default (used
// when the table lacks the key) and where the text goes. What is not a plain line (list rows
// that keep their selection, texts with arguments, texts copied from another line) stays code
// that runs after the lines. UI thread only.

// Where a line's text goes.
using TTextSetter = std::function<void(const QString& text)>;

struct TTextLine {
    const char16_t* Key;
    const char16_t* EnglishDefault;
    TTextSetter Show;
};

using TTextLines = std::vector<TTextLine>;

// Looks each line up in `table` and hands its text to the line's setter, in table order.
void ApplyTextLines(const TTextTable& table, const TTextLines& lines);

// Registers `lines` in `stage`: every ApplyLanguage writes them in table order, then runs
// `then` (which may read what the lines wrote).
void AddTextLines(TTextRegistration& registration, TTextStage stage, TTextLines lines,
                  TTextApplier then = {});

// Setters for the usual targets; each target must outlive the registration.
template <typename T> TTextSetter TextOf(T* target) {
    return [target](const QString& text) { target->setText(text); };
}
template <typename T> TTextSetter TitleOf(T* target) {
    return [target](const QString& text) { target->setTitle(text); };
}
template <typename T> TTextSetter WindowTitleOf(T* target) {
    return [target](const QString& text) { target->setWindowTitle(text); };
}
// The caption of `page`'s tab in `tabs`.
template <typename TTabs, typename TPage> TTextSetter TabTextOf(TTabs* tabs, TPage* page) {
    return [tabs, page](const QString& text) { tabs->setTabText(tabs->indexOf(page), text); };
}
// Keeps the text in a string that the window uses later (a message, a dialog's caption).
inline TTextSetter Into(QString& kept) {
    return [&kept](const QString& text) { kept = text; };
}
