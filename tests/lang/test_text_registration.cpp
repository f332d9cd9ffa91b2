/*
 * Checks how windows register callbacks that write their texts and how ApplyLanguage runs them.
 * Callbacks of all living registrations run by stage, whichever window added them and in whatever
 * order. PublicTexts is filled in partway, after the caption stage. Destroying a registration
 * withdraws its callbacks, so the variables they capture by reference are declared before it and
 * outlive it.
 */
#include "lang/apply_language.h"
#include "lang/audio_input_rows.h"
#include "lang/public_texts.h"
#include "lang/text_registration.h"

#include "app/qt_print.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

TEST(TextRegistration, StagesRunInApplicationOrder) {
    QStringList calls;
    auto log = [&calls](const char* name) {
        // The name is captured by value because the callback runs long after log has returned.
        return [&calls, name](const TTextTable&) { calls.append(QString::fromLatin1(name)); };
    };
    // Registered out of order, by two windows.
    TTextRegistration dialog;
    dialog.Add(TTextStage::ToolBar, log("toolbar"));
    dialog.Add(TTextStage::RecordAreaDialog, log("area dialog"));
    TTextRegistration main;
    main.Add(TTextStage::RecordWindowButton, log("window button"));
    main.Add(TTextStage::RecordAreaButton, log("area button"));
    main.Add(TTextStage::MainCaption, log("caption"));
    main.Add(TTextStage::ToolBar, log("toolbar 2"));

    ApplyLanguage();
    // Within one stage the order of registration decides: "toolbar" was added before "toolbar 2".
    EXPECT_EQ(calls, (QStringList{"caption", "area button", "area dialog", "window button",
                                  "toolbar", "toolbar 2"}));
}

TEST(TextRegistration, PublicTextsAreLookedUpAfterTheCaption) {
    // PublicTexts is global and keeps the Chinese of an earlier application; back at its defaults,
    // it lets the caption callback show that it ran before the lookup.
    PublicTexts = TPublicTexts();
    QString seenByCaption, seenByTray;
    TTextRegistration r;
    r.Add(TTextStage::TrayMenu, [&](const TTextTable&) { seenByTray = PublicTexts.Pause; });
    r.Add(TTextStage::MainCaption, [&](const TTextTable&) { seenByCaption = PublicTexts.Pause; });
    ApplyLanguage();
    EXPECT_EQ(seenByCaption, u"Pause"_s);
    EXPECT_EQ(seenByTray, u"暂停"_s);
    EXPECT_EQ(PublicTexts.ErrorCode, u"错误代码"_s);
}

TEST(TextRegistration, DestroyedWindowsAreNotWritten) {
    int mainCalls = 0, dialogCalls = 0;
    TTextRegistration main;
    main.Add(TTextStage::RecordAreaButton, [&](const TTextTable&) { ++mainCalls; });
    {
        TTextRegistration dialog;
        dialog.Add(TTextStage::RecordAreaDialog, [&](const TTextTable&) { ++dialogCalls; });
        ApplyLanguage();
    }
    // The second application reaches the main window alone, which gives the counts 2 and 1.
    ApplyLanguage();
    EXPECT_EQ(mainCalls, 2);
    EXPECT_EQ(dialogCalls, 1);
}

TEST(TextRegistration, AWindowClosedDuringAnApplicationIsSkipped) {
    auto dialog = std::make_unique<TTextRegistration>();
    int dialogCalls = 0;
    dialog->Add(TTextStage::SettingsDialog, [&](const TTextTable&) { ++dialogCalls; });
    TTextRegistration main;
    // The settings button's stage comes before the dialog's, so the dialog's registration dies
    // while its callback is still due. The run must notice this before each call and not rely on a
    // list made at the start.
    main.Add(TTextStage::SettingsButton, [&](const TTextTable&) { dialog.reset(); });
    ApplyLanguage();
    EXPECT_EQ(dialogCalls, 0);
}

TEST(TextRegistration, AppliersSeeTheBuiltInTable) {
    QString text;
    TTextRegistration r;
    r.Add(TTextStage::MainMenu, [&](const TTextTable& table) {
        // "About" is the default for a missing key, so getting the Chinese text proves that the
        // key was found.
        text = table.Text(u"MainWindow\\MainMenu\\Help\\About", u"About"_s);
    });
    ApplyLanguage();
    EXPECT_EQ(text, u"关于(&A)"_s);
}

TEST(AudioInputRowTexts, RowsAfterAnApplication) {
    ApplyLanguage();
    struct TCase {
        QStringList Rows;
        QStringList Expected;
    };
    // With two or more rows the last two are replaced by position, whatever they hold: "Mic", "x",
    // "y" keeps "Mic" and turns the others into the default device and the disabled entry. A lone
    // "None" row has its own text, and an empty list stays empty.
    const QList<TCase> cases = {
        {{}, {}},
        {{u"None"_s}, {u"无"_s}},
        {{u"WindowsDefaultDevices"_s, u"Disble"_s}, {u"系统默认设备"_s, u"禁用"_s}},
        {{u"Mic"_s, u"x"_s, u"y"_s}, {u"Mic"_s, u"系统默认设备"_s, u"禁用"_s}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AudioInputRowTexts(c.Rows), c.Expected) << c.Rows.join(u',').toStdString();
}

} // namespace
