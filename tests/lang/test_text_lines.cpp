#include "lang/text_lines.h"

#include "app/qt_print.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A table of two translated keys; the lookup ignores the case of ASCII letters.
const TTextTable kTable({u"Window\\Title=标题"_s, u"window\\ok=确定"_s, u"// Window\\Cancel=x"_s});

TEST(TextLines, EachLineGetsItsTextOrItsDefaultInTableOrder) {
    const struct {
        const char16_t* key;
        const char16_t* englishDefault;
        QString expected;
    } cases[] = {
        {u"Window\\Title", u"Title", u"标题"_s},
        {u"Window\\OK", u"OK", u"确定"_s},            // the key's case differs
        {u"Window\\Cancel", u"Cancel", u"Cancel"_s},  // only in a comment line
        {u"Window\\Missing", u"Näher…", u"Näher…"_s}, // not ASCII
        {u"Window\\Title\\", u"", u""_s},             // a longer key is another key
    };
    QStringList seen;
    TTextLines lines;
    for (const auto& c : cases)
        lines.push_back({c.key, c.englishDefault, [&seen](const QString& text) { seen << text; }});

    ApplyTextLines(kTable, lines);
    QStringList expected;
    for (const auto& c : cases)
        expected << c.expected;
    EXPECT_EQ(seen, expected);
}

TEST(TextLines, RegisteredLinesRunInTheirStageAndTheRestAfterThem) {
    QStringList calls;
    QString title, kept;
    struct TFakeLabel {
        QString Text;
        void setText(const QString& text) { Text = text; }
    } label;
    TTextRegistration registration;
    AddTextLines(registration, TTextStage::ToolBar,
                 {
                     {u"Window\\Title", u"Title", Into(title)},
                     {u"Window\\OK", u"OK", TextOf(&label)},
                 },
                 [&](const TTextTable& table) {
                     // The code beside the table sees what the lines wrote.
                     calls << u"then: "_s + title + u' ' + label.Text;
                     kept = table.Text(u"Window\\Cancel", u"Cancel"_s);
                 });
    registration.Add(TTextStage::MainCaption, [&](const TTextTable&) { calls << u"caption"_s; });

    TTextRegistration::RunAll(kTable, {});
    EXPECT_EQ(calls, (QStringList{u"caption"_s, u"then: 标题 确定"_s}));
    EXPECT_EQ(kept, u"Cancel"_s);
}

} // namespace
