/*
 * Feeds each line's looked-up text to its setter, and packs a whole line table with its follow-up
 * code into a single applier for one stage.
 */
#include "lang/text_lines.h"

void ApplyTextLines(const TTextTable& table, const TTextLines& lines) {
    for (const TTextLine& line : lines)
        line.Show(table.Text(line.Key, QString::fromUtf16(line.EnglishDefault)));
}

void AddTextLines(TTextRegistration& registration, TTextStage stage, TTextLines lines,
                  TTextApplier then) {
    registration.Add(stage,
                     [lines = std::move(lines), then = std::move(then)](const TTextTable& table) {
                         ApplyTextLines(table, lines);
                         // `then` is empty by default, and calling an empty std::function throws.
                         if (then)
                             then(table);
                     });
}
