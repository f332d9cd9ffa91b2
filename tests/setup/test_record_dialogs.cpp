// The record-mode dialogs on their own: options in and out, the spin edits, the audio list and
// its prompt, the hotkey lists, the checks of Start.
#include "lang/apply_language.h"
#include "options/ini_store.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "options/settings_store.h"
#include "platform/capture_devices.h"
#include "platform/platform_services.h"
#include "platform/system_version.h"
#include "setup/area_tool_hooks.h"
#include "setup/fake_capture_devices.h"
#include "setup/fake_hotkey_claims.h"
#include "setup/fm_audio_hint.h"
#include "setup/fm_record_area_tip.h"
#include "setup/fm_record_camera.h"
#include "setup/fm_record_screen.h"
#include "setup/fm_record_window_tip.h"
#include "setup/hotkey_claims.h"
#include "setup/launch_shell.h"
#include "setup/modal_answers.h"
#include "setup/record_launch.h"
#include "setup/record_setup.h"
#include "setup/sound_settings.h"
#include "widgets/message_box.h"
#include "widgets/screen_geometry.h"
#include "widgets/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the program around the dialogs. The hotkey strings are handed out by reference, so
// what a dialog writes can be read from Pause and Stop afterwards.
class TFakeLaunchShell : public ILaunchShell {
public:
    QString Pause = u"F1"_s;
    QString Stop = u"F2"_s;
    // Decides whether a settings dialog is on offer, and with it whether the More button is
    // enabled.
    bool Settings = false;
    int SettingsOpened = 0;
    QWidget* MainWindow() override { return nullptr; }
    void HideMainWindow() override {}
    QString& PauseHotkeyStr() override { return Pause; }
    QString& StopHotkeyStr() override { return Stop; }
    void CheckDiskSpace() override {}
    bool CanOpenSettings() override { return Settings; }
    void OpenSettings(QWidget*) override { ++SettingsOpened; }
};

// Gives each test fresh options, a settings file in a temporary folder and fakes for devices,
// hotkeys, messages and external programs. Tests change the fakes and the options first and then
// build a dialog, because a dialog reads much of this while it is constructed.
class RecordDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // The options and runtime values are shared by the whole process. They are reset by
        // assignment because FSettings and FSetup were already built from these same objects
        // before SetUp runs.
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        // The same path as in FSettings, so that StoredValue reads the file the dialogs write.
        Runtime().SettingsFileName = FDir.filePath(u"Marowen60.ini"_s);
        FDevices.AudioNames = {u"Mic"_s, u"Monitor of Null Output"_s};
        FDevices.VideoNames = {u"Cam A"_s, u"Cam B"_s};
        InstallPlatformFakesForTesting({.CaptureDevices = &FDevices});
        // FAnswer is read at each call, so a test can change the answer between two clicks. The
        // full-screen question is answered apart and not recorded, which keeps FMessages the same
        // on any screen size.
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            // The test screen may be 1080 lines high: go on with full screen.
            if (call.Text == TFmRecordScreen::HighResolutionQuestion())
                return QMessageBox::Yes;
            FMessages.append(call.Text);
            return FAnswer;
        });
        // By default no program is found and none can be started, so no test opens a real sound
        // settings window by accident.
        SetProgramStarterForTesting({[](const QString&) { return QString(); },
                                     [](const QString&, const QStringList&) { return false; }});
    }
    void TearDown() override {
        SetProgramStarterForTesting({});
        SetMessageSinkForTesting({});
        InstallPlatformFakesForTesting({});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }
    // Reads the file anew instead of asking Options(), which shows that a value was really
    // written. The text "(missing)" tells an absent key from an empty value.
    QString StoredValue(const QString& key) {
        TIniStore ini;
        ini.Load(Runtime().SettingsFileName);
        return ini.ReadString(u"General"_s, key).value_or(u"(missing)"_s);
    }

    // The order of these members matters: FSettings needs the folder's path, and FSetup needs the
    // settings, tools, shell and claims declared above it. Destruction runs the other way, so the
    // folder goes last.
    QTemporaryDir FDir;
    TFakeCaptureDevices FDevices;
    TFakeHotkeyClaims FClaims;
    TFakeLaunchShell FShell;
    TAreaTools FTools;
    TSettingsStore FSettings{Options(), FDir.filePath(u"Marowen60.ini"_s)};
    TRecordSetup FSetup{FSettings, FTools, Runtime(), &FShell, &FClaims};
    QStringList FMessages;
    QMessageBox::StandardButton FAnswer = QMessageBox::Ok;
};

TEST_F(RecordDialogTest, DialogsShowTheBuiltInTextsAtTheirSize) {
    TFmRecordAreaTip area(nullptr, FSetup);
    TFmRecordWindowTip window(nullptr, FSetup);
    TFmRecordScreen screen(nullptr, FSetup);
    TFmRecordCamera camera(nullptr, FSetup);
    // Runs after the dialogs are built, because it changes the texts of dialogs that exist. Before
    // it the reserved rows still read "Windows Default Devices" and "Disble".
    ApplyLanguage();
    struct Case {
        TFmRecordDialog* dialog;
        QString caption;
    } cases[] = {{&area, u"录制区域"_s},
                 {&window, u"录制窗口"_s},
                 {&screen, u"录制全屏幕"_s},
                 {&camera, u"录制摄像头"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(c.dialog->windowTitle(), c.caption);
        EXPECT_EQ(c.dialog->size(), QSize(338, 235));
        EXPECT_EQ(c.dialog->LabelAudioInputDevices->text(), u"音频输入设备:"_s);
        EXPECT_EQ(c.dialog->BtnConfigure->text(), u"配置"_s);
        EXPECT_EQ(c.dialog->BtnMore->text(), u"更多..."_s);
        EXPECT_EQ(c.dialog->BtnStart->text(), u"开始"_s);
        EXPECT_EQ(c.dialog->BtnCancel->text(), u"取消"_s);
        EXPECT_EQ(c.dialog->AudioRows(), (QStringList{u"Mic"_s, u"Monitor of Null Output"_s,
                                                      u"系统默认设备"_s, u"禁用"_s}));
        // Every control lies inside the client area.
        for (QWidget* child : c.dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(QRect(0, 0, 338, 235).contains(child->geometry()))
                << child->objectName().toStdString();
    }
    EXPECT_EQ(area.LabelWidth->text(), u"宽度:"_s);
    EXPECT_EQ(area.BtnSelectArea->text(), u"选择区域"_s);
    EXPECT_EQ(window.Msg2, u"指定窗口不存在，请重新指定窗口。"_s);
    EXPECT_EQ(screen.RegisterHotkeyMsg, u"注册热键失败，请重新选择热键。"_s);
    EXPECT_EQ(camera.LabelVideoInputDevices->text(), u"视频输入设备:"_s);
    // No area tools and no settings dialog in this program: their buttons are disabled.
    EXPECT_FALSE(area.BtnSelectArea->isEnabled());
    // FTools is left empty in this test, so no tool stands behind the select buttons.
    EXPECT_FALSE(window.BtnSelectWindow->isEnabled());
    EXPECT_FALSE(area.BtnMore->isEnabled());
}

TEST_F(RecordDialogTest, MoreOpensTheSettingsDialogWhenThereIsOne) {
    // Set before the dialog is built, since the state of the More button is checked right after
    // construction.
    FShell.Settings = true;
    std::vector<QString> frame;
    FTools.ShowFrame = [&] { frame.push_back(u"show"_s); };
    FTools.HideFrame = [&] { frame.push_back(u"hide"_s); };
    TFmRecordAreaTip area(nullptr, FSetup);
    ASSERT_TRUE(area.BtnMore->isEnabled());
    area.BtnMore->click();
    EXPECT_EQ(FShell.SettingsOpened, 1);
    // The frame is hidden before the settings open and shown again after they close, so it does
    // not lie over them.
    EXPECT_EQ(frame, (std::vector<QString>{u"hide"_s, u"show"_s}));
    // The flag is down again once the settings dialog has returned.
    EXPECT_FALSE(area.OpenSettingsWindow);
}

// Loading corrects a stored value to the field's range: -5 becomes 0 on the left, and 10 becomes
// 32 for width and height.
TEST_F(RecordDialogTest, AreaSpinEditsClampStoredValuesAndStoreTypedOnes) {
    Options().AreaLeft = -5;
    Options().AreaTop = 20;
    Options().AreaWidth = 10;
    Options().AreaHeight = 10;
    Options().AudioDevices = u"Monitor of Null Output"_s;
    TFmRecordAreaTip area(nullptr, FSetup);
    ApplyLanguage();
    area.SelectOldAudio(Options().AudioDevices);
    EXPECT_EQ(area.SpinEditLeft->text(), u"0"_s);
    EXPECT_EQ(area.SpinEditWidth->text(), u"32"_s);
    EXPECT_EQ(area.SpinEditHeight->text(), u"32"_s);
    EXPECT_EQ(area.CBAudioDevices->currentIndex(), 1);

    // A width typed and read before the field corrected it is stored as typed.
    area.SpinEditWidth->Edit()->setText(u"5"_s);
    // Row 3 is the last of four, after the two devices and the default device, so it stores
    // "Disble".
    area.CBAudioDevices->setCurrentIndex(3);
    // Cancel stores the fields as well; it differs from Start in the result, not in what is kept.
    area.BtnCancel->click();
    EXPECT_EQ(area.result(), QDialog::Rejected);
    EXPECT_EQ(Options().AreaWidth, 5);
    // The corrected 0 is written back, not the -5 the dialog was opened with.
    EXPECT_EQ(Options().AreaLeft, 0);
    EXPECT_EQ(Options().AudioDevices, u"Disble"_s);
    EXPECT_EQ(StoredValue(u"AreaWidth"_s), u"5"_s);
    EXPECT_EQ(StoredValue(u"AudioDevices"_s), u"Disble"_s);
}

// The fields take up to 10000; what lies off the screen is moved onto it at the start.
TEST_F(RecordDialogTest, StartKeepsTheAreaOnTheScreen) {
    Options().AreaLeft = 5000;
    Options().AreaTop = 5000;
    Options().AreaWidth = 5000;
    Options().AreaHeight = 300;
    TFmRecordAreaTip area(nullptr, FSetup);
    area.BtnStart->click();
    ASSERT_EQ(area.result(), QDialog::Accepted);
    const QRect screen = ScreenPixelRect();
    const QRect stored(Options().AreaLeft, Options().AreaTop, Options().AreaWidth,
                       Options().AreaHeight);
    // A width of 5000 is cut to the screen's width, which leaves the left edge as the one possible
    // position. The height of 300 fits and is moved up instead. QRect::bottom() is the last line
    // inside, so on a screen of 1080 lines it is 1079 and the top becomes 1079 - 299 = 780.
    EXPECT_EQ(stored, QRect(screen.left(), screen.bottom() - 299, screen.width(), 300));
}

// Every dialog has the second list, "同时录制": none unless the settings name an input that
// is still there; usable only while the first list records sound; closing stores its choice.
TEST_F(RecordDialogTest, SecondSoundListSelectsAndStoresWhatIsRecordedTogether) {
    TFmRecordAreaTip area(nullptr, FSetup);
    TFmRecordWindowTip window(nullptr, FSetup);
    TFmRecordScreen screen(nullptr, FSetup);
    TFmRecordCamera camera(nullptr, FSetup);
    ApplyLanguage();
    const struct {
        TFmRecordDialog* dialog;
        // One value for each way a row is found: the reserved "None", a device name in other
        // letter case, the default device, and a device that is not there and so falls back to row
        // 0.
        QString stored; // SecondAudioDevices
        int row;
    } cases[] = {
        {&area, u"None"_s, 0},
        {&window, u"monitor of null output"_s, 2},
        {&screen, u"WindowsDefaultDevices"_s, 3},
        {&camera, u"Unplugged Headset"_s, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(c.dialog->LabelAlsoRecord->text(), u"同时录制"_s);
        EXPECT_EQ(c.dialog->SecondAudioRows(),
                  (QStringList{u"无"_s, u"Mic"_s, u"Monitor of Null Output"_s, u"系统默认设备"_s}));
        // The first list has to record sound before the second can be used. Selecting "Disble"
        // below takes that away again, without the user touching the second list.
        c.dialog->SelectOldAudio(u"Mic"_s);
        c.dialog->SelectOldSecondAudio(c.stored);
        EXPECT_EQ(c.dialog->CBSecondAudioDevices->currentIndex(), c.row);
        EXPECT_TRUE(c.dialog->CBSecondAudioDevices->isEnabled());
        c.dialog->SelectOldAudio(u"Disble"_s);
        EXPECT_FALSE(c.dialog->CBSecondAudioDevices->isEnabled());
    }

    // A settings file without the key records one input, as before.
    EXPECT_EQ(TOptions().SecondAudioDevices, u"None"_s);
    // Puts the first list back on a device, since the loop left it on "Disble" and the second list
    // disabled.
    area.SelectOldAudio(u"Mic"_s);
    area.CBSecondAudioDevices->setCurrentIndex(2);
    area.BtnCancel->click();
    EXPECT_EQ(Options().SecondAudioDevices, u"Monitor of Null Output"_s);
    EXPECT_EQ(StoredValue(u"SecondAudioDevices"_s), u"Monitor of Null Output"_s);
    screen.SelectOldAudio(u"Mic"_s);
    screen.CBSecondAudioDevices->setCurrentIndex(3);
    screen.BtnCancel->click();
    // The default device is stored under its fixed name, not under the translated text of its row,
    // so the file does not depend on the language.
    EXPECT_EQ(StoredValue(u"SecondAudioDevices"_s), u"WindowsDefaultDevices"_s);
}

// The frame stands 2 pixels outside the area on each side, so its position is the area's less 2
// and its size the area's plus 4.
TEST_F(RecordDialogTest, AreaSpinEditsDriveTheFrame) {
    QStringList calls;
    bool dragging = false;
    FTools.ShowFrame = [&] { calls.append(u"show"_s); };
    FTools.HideFrame = [&] { calls.append(u"hide"_s); };
    FTools.MoveFrameTopLeft = [&](int l, int t) { calls.append(u"move %1,%2"_s.arg(l).arg(t)); };
    FTools.ResizeFrame = [&](int w, int h) { calls.append(u"size %1x%2"_s.arg(w).arg(h)); };
    // Reads the local variable at each call, so that the test can start a drag halfway through.
    FTools.FrameIsDragging = [&] { return dragging; };
    Options().AreaLeft = 100;
    Options().AreaTop = 50;
    TFmRecordAreaTip area(nullptr, FSetup);
    // Drops whatever the constructor asked of the frame; the expected list begins with show().
    calls.clear();
    area.show();
    area.SpinEditLeft->Edit()->setText(u"300"_s);
    area.SpinEditHeight->Edit()->setText(u""_s); // no number: the minimum
    dragging = true;
    // The field follows the drag, but no move may be sent back, or the dialog and the dragged
    // frame would push each other.
    area.SpinEditTop->SetValue(70); // the frame writes this itself while dragged
    area.hide();
    // Showing or hiding twice in a row (the application's activation) is the same as once.
    calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
    // Left 300 and top 50 give 298,48. The emptied height counts as 32 and gives 36, beside a
    // width of 320 + 4. There is no second move, because the change of the top came during the
    // drag.
    EXPECT_EQ(calls, (QStringList{u"show"_s, u"move 298,48"_s, u"size 324x36"_s, u"hide"_s}));
    // Worked out from the fields, so it does contain the top set during the drag: 70 - 2 = 68.
    EXPECT_EQ(area.FrameRect(), QRect(298, 68, 324, 36));
}

TEST_F(RecordDialogTest, SettingsFileThatCannotBeWrittenIsShownAndTheDialogCloses) {
    // The folder does not exist, so the file cannot be created there.
    TSettingsStore unwritable(Options(), FDir.filePath(u"missing/folder/Marowen60.ini"_s));
    TFmRecordAreaTip area(nullptr, {unwritable, FTools, Runtime(), &FShell});
    area.BtnCancel->click();
    // A failed write must not trap the user in the dialog: it reports the path and closes all the
    // same.
    EXPECT_EQ(area.result(), QDialog::Rejected);
    ASSERT_EQ(FMessages.size(), 1);
    EXPECT_TRUE(FMessages[0].contains(u"missing/folder"_s)) << FMessages[0].toStdString();
}

// The list rebuilt after a declined prompt keeps a row selected, so that closing never stores
// an empty value, which the recording would take as a device name.
TEST_F(RecordDialogTest, DeclinedNoAudioPromptRebuildsTheListWithARowSelected) {
    FDevices.AudioNames.clear();
    TFmRecordAreaTip area(nullptr, FSetup);
    ApplyLanguage();
    area.SelectOldAudio(Options().AudioDevices);
    EXPECT_EQ(area.AudioRows(), QStringList{u"无"_s});
    // The user enables a device from the prompt, then goes back to the dialog.
    TModalAnswers<TFmAudioHint> hints([&](TFmAudioHint& hint) {
        EXPECT_EQ(hint.windowTitle(), u"Marowen"_s);
        // 318 x 155, taller only by what a wrapped line needs.
        EXPECT_EQ(hint.width(), 318);
        EXPECT_GE(hint.height(), 155);
        EXPECT_LE(hint.height(), 155 + 2 * hint.Label1->fontMetrics().lineSpacing());
        EXPECT_EQ(hint.BtnRecord->text(), u"继续录制无音频视频"_s);
        EXPECT_TRUE(hint.BtnRecord->isDefault());
        // The device appears while the prompt is open, so the new rows below prove that the list
        // was read again after the prompt was declined.
        FDevices.AudioNames = {u"USB Mic"_s};
        hint.BtnCancel->click();
    });
    // The signal is counted because result() cannot tell an open dialog from a cancelled one: it
    // starts at 0, which is also QDialog::Rejected.
    QSignalSpy finished(&area, &QDialog::finished);
    area.BtnStart->click();
    EXPECT_EQ(hints.Count, 1);
    EXPECT_EQ(finished.count(), 0); // still open
    // The rebuilt rows carry their built texts, as ApplyLanguage does not run again here.
    EXPECT_EQ(area.AudioRows(),
              (QStringList{u"USB Mic"_s, u"Windows Default Devices"_s, u"Disble"_s}));
    EXPECT_EQ(area.CBAudioDevices->currentIndex(), 0);
    area.BtnCancel->click();
    EXPECT_EQ(Options().AudioDevices, u"USB Mic"_s);
}

// Both lines of the no-sound hint are whole in the interface's font, and the rows below
// them move down to make room.
TEST_F(RecordDialogTest, AudioHintShowsItsLinesWhole) {
    TFmAudioHint hint(nullptr, QString());
    for (QLabel* label : {hint.Label1, hint.Label2}) {
        // heightForWidth gives the height the wrapped text needs at the label's present width. A
        // label lower than that would cut off its last line.
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << label->text().toStdString();
        EXPECT_LE(label->geometry().bottom(), hint.BtnOpenAudio->y());
    }
    EXPECT_LT(hint.Label1->geometry().bottom(), hint.Label2->y());
    EXPECT_LE(hint.BtnRecord->geometry().bottom(), hint.height());
}

TEST_F(RecordDialogTest, AcceptedNoAudioPromptRecordsWithoutSound) {
    FDevices.AudioNames.clear();
    TFmRecordAreaTip area(nullptr, FSetup);
    TModalAnswers<TFmAudioHint> hints([](TFmAudioHint& hint) { hint.BtnRecord->click(); });
    area.BtnStart->click();
    EXPECT_EQ(hints.Count, 1);
    EXPECT_EQ(area.result(), QDialog::Accepted);
    // Going on without sound is stored as "None", the value of a list without devices, and not as
    // "Disble", which stands for the user's own choice.
    EXPECT_EQ(Options().AudioDevices, u"None"_s);
}

TEST_F(RecordDialogTest, OlderSystemAsksWithAQuestionInstead) {
    FDevices.AudioNames.clear();
    // With version 5 the question comes as a message box, so it goes through the sink and FAnswer
    // decides, where the newer system shows the hint dialog.
    SetSystemMajorVersionForTesting(5);
    TFmRecordAreaTip area(nullptr, FSetup);
    FAnswer = QMessageBox::No;
    QSignalSpy finished(&area, &QDialog::finished);
    area.BtnStart->click();
    // No keeps the dialog open, so the same Start button can be clicked again with the other
    // answer.
    EXPECT_EQ(finished.count(), 0);
    FAnswer = QMessageBox::Yes;
    area.BtnStart->click();
    // TearDown does not reset the version, so the test has to do it, or later tests would run as
    // the older system.
    SetSystemMajorVersionForTesting(0);
    EXPECT_EQ(area.result(), QDialog::Accepted);
    // The question is asked at each Start, so the first answer is not remembered.
    EXPECT_EQ(FMessages, QStringList(2, u"您的电脑没有音频设备，是否继续录制无音频的视频？"_s));
}

TEST_F(RecordDialogTest, ConfigureStartsTheSoundSettingsOrSaysWhatToInstall) {
    QStringList installed;
    QStringList started;
    // The first function finds a program's path, empty when it is not installed, and the second
    // starts it. Both refer to the local lists, so changing `installed` between clicks takes
    // effect at once.
    SetProgramStarterForTesting({[&](const QString& program) {
                                     return installed.contains(program) ? u"/usr/bin/"_s + program
                                                                        : QString();
                                 },
                                 [&](const QString& path, const QStringList& args) {
                                     started.append(path + u' ' + args.join(u' '));
                                     return true;
                                 }});
    TFmRecordAreaTip area(nullptr, FSetup);
    // With both installed, pavucontrol is preferred; gnome-control-center gets its turn when it is
    // alone.
    installed = {u"gnome-control-center"_s, u"pavucontrol"_s};
    area.BtnConfigure->click();
    installed = {u"gnome-control-center"_s};
    area.BtnConfigure->click();
    installed.clear();
    area.BtnConfigure->click();
    EXPECT_EQ(started, (QStringList{u"/usr/bin/pavucontrol --tab=4"_s,
                                    u"/usr/bin/gnome-control-center sound"_s}));
    // The third click finds no program, so it starts nothing and shows the text instead. The first
    // two clicks leave no message.
    EXPECT_EQ(FMessages, QStringList{NoSoundSettingsText()});
}

TEST_F(RecordDialogTest, WindowDialogChecksTheEditBeforeStarting) {
    TFmRecordWindowTip window(nullptr, FSetup);
    ApplyLanguage();
    // A handle of -1 means that no window is chosen and is shown as an empty field, not as a
    // number.
    EXPECT_TRUE(window.LEditWindowHandle->text().isEmpty()); // RecordWindowHandle -1
    EXPECT_TRUE(window.LEditWindowHandle->isReadOnly());
    window.BtnStart->click();
    QSignalSpy finished(&window, &QDialog::finished);
    // Read-only stops typing but not setText, so the test can put in an id the user could not have
    // typed.
    window.LEditWindowHandle->setText(u"1"_s); // no window has this id
    window.BtnStart->click();
    EXPECT_EQ(FMessages,
              (QStringList{u"请先指定一个窗口。"_s, u"指定窗口不存在，请重新指定窗口。"_s}));
    EXPECT_EQ(finished.count(), 0);
    // A window that failed the check does not reach the options.
    EXPECT_EQ(Options().RecordWindowHandle, -1);
}

TEST_F(RecordDialogTest, HotkeyListsNeverKeepTheSameKey) {
    TFmRecordScreen screen(nullptr, FSetup);
    EXPECT_FALSE(screen.CheckBoxRecordCursor->isChecked());
    // Leaves four free keys, so rows 0 to 3 of both lists are F2, F3, F4 and F12.
    FClaims.Taken = {u"F1"_s, u"F5"_s, u"F6"_s, u"F7"_s, u"F8"_s, u"F9"_s, u"F10"_s, u"F11"_s};
    // The lists were filled in the constructor, before the keys were taken, and have to be filled
    // again.
    FillHotkeyCombos(&FClaims, screen.ComboBoxPause, screen.ComboBoxStop); // F2 F3 F4 F12
    EXPECT_EQ(screen.ComboBoxPause->currentText(), u"F2"_s);
    EXPECT_EQ(screen.ComboBoxStop->currentText(), u"F3"_s);
    struct Step {
        QComboBox* list;
        int row;
        QString pause;
        QString stop;
    } steps[] = {
        {screen.ComboBoxPause, 1, u"F3"_s, u"F4"_s}, // stop moves on
        {screen.ComboBoxStop, 3, u"F3"_s, u"F12"_s},
        {screen.ComboBoxPause, 3, u"F12"_s, u"F2"_s}, // from the last row to the first
        {screen.ComboBoxStop, 3, u"F4"_s, u"F12"_s},  // pause moves back
        {screen.ComboBoxPause, 0, u"F2"_s, u"F12"_s},
        {screen.ComboBoxStop, 0, u"F12"_s, u"F2"_s}, // from the first row to the last
        {screen.ComboBoxPause, 2, u"F4"_s, u"F2"_s}, // different keys: nothing moves
    };
    for (const Step& s : steps) {
        s.list->setCurrentIndex(s.row);
        // Qt sends activated for a choice made by the user but not for setCurrentIndex, so the
        // test sends it itself.
        Q_EMIT s.list->activated(s.row);
        EXPECT_EQ(screen.ComboBoxPause->currentText(), s.pause) << s.row;
        EXPECT_EQ(screen.ComboBoxStop->currentText(), s.stop) << s.row;
    }
    // A selection set by the program moves nothing.
    screen.ComboBoxStop->setCurrentIndex(2);
    EXPECT_EQ(screen.ComboBoxPause->currentText(), u"F4"_s);
}

TEST_F(RecordDialogTest, WithFewerThanTwoFreeKeysTheStopListHasNoRow) {
    TFmRecordScreen screen(nullptr, FSetup);
    // F12 alone stays free. Pause gets it, and Stop is left without a selection rather than with
    // the same key.
    for (int i = 1; i <= 11; ++i)
        FClaims.Taken.insert(u"F%1"_s.arg(i));
    FillHotkeyCombos(&FClaims, screen.ComboBoxPause, screen.ComboBoxStop);
    EXPECT_EQ(screen.ComboBoxPause->currentText(), u"F12"_s);
    EXPECT_EQ(screen.ComboBoxStop->currentIndex(), -1);
    EXPECT_EQ(screen.ComboBoxStop->currentText(), QString());
}

TEST_F(RecordDialogTest, FailedHotkeyClaimRefillsTheListsAndKeepsTheDialogOpen) {
    TFmRecordScreen screen(nullptr, FSetup);
    ApplyLanguage();
    FillHotkeyCombos(&FClaims, screen.ComboBoxPause, screen.ComboBoxStop);
    // Another program takes the stop key while the dialog is open.
    FClaims.Taken = {u"F2"_s};
    QSignalSpy finished(&screen, &QDialog::finished);
    // Pause claims F1, and the claim of F2 for Stop then fails. F1 has to be released again, or it
    // would count as taken when the lists are refilled.
    screen.BtnStart->click();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(FMessages, QStringList{u"注册热键失败，请重新选择热键。"_s});
    EXPECT_TRUE(FClaims.Claimed.isEmpty()); // the pause key went back
    EXPECT_EQ(screen.ComboBoxPause->currentText(), u"F1"_s);
    // F2 is no longer free, so the refilled list offers F3 as the next key after Pause.
    EXPECT_EQ(screen.ComboBoxStop->currentText(), u"F3"_s);
    EXPECT_EQ(FShell.Pause, u"F1"_s);
    // The shell's strings are not touched by a failed start; they change with the successful one
    // below.
    EXPECT_EQ(FShell.Stop, u"F2"_s);

    screen.BtnStart->click();
    EXPECT_EQ(screen.result(), QDialog::Accepted);
    EXPECT_EQ(FClaims.Claimed, (QSet<QString>{u"F1"_s, u"F3"_s}));
    EXPECT_EQ(FShell.Stop, u"F3"_s);
}

// Where the desktop binds the keys (Wayland), the dialog offers none, claims none and starts.
TEST_F(RecordDialogTest, FullScreenWhereTheDesktopBindsTheKeysStartsWithoutClaims) {
    // Set before the dialog is built, because the lists get their single row while it is
    // constructed.
    FSetup.KeysBoundInDesktop = true;
    TFmRecordScreen screen(nullptr, FSetup);
    ApplyLanguage();
    for (QComboBox* list : {screen.ComboBoxPause, screen.ComboBoxStop}) {
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(list->currentText(), u"无热键"_s);
        EXPECT_FALSE(list->isEnabled());
    }
    // The message names the commands that the user can bind to keys in the desktop's own settings.
    EXPECT_TRUE(screen.BindKeysInDesktopMsg.contains(u"marowen --toggle-pause"_s));
    EXPECT_TRUE(screen.BindKeysInDesktopMsg.contains(u"marowen --stop"_s));
    EXPECT_TRUE(screen.BindKeysInDesktopMsg.contains(u"快捷键"_s));
    screen.BtnStart->click();
    EXPECT_EQ(screen.result(), QDialog::Accepted);
    // The log is checked rather than the set of claimed keys, because a key claimed and then
    // released would leave that set empty.
    EXPECT_TRUE(FClaims.Log.isEmpty()) << FClaims.Log.join(u", "_s).toStdString();
    EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'\n').toStdString();
    // The tray shows no key for Pause and Stop.
    EXPECT_EQ(FShell.Pause, QString());
    EXPECT_EQ(FShell.Stop, QString());
}

TEST_F(RecordDialogTest, FullScreenDeclinedNoAudioPromptGivesTheKeysBack) {
    FDevices.AudioNames.clear();
    TFmRecordScreen screen(nullptr, FSetup);
    FillHotkeyCombos(&FClaims, screen.ComboBoxPause, screen.ComboBoxStop);
    // All keys are free, so row 4 is F5, a choice that differs from the default and shows whether
    // it survives the declined prompt.
    screen.ComboBoxPause->setCurrentIndex(4);
    TModalAnswers<TFmAudioHint> hints([](TFmAudioHint& hint) { hint.BtnCancel->click(); });
    QSignalSpy finished(&screen, &QDialog::finished);
    screen.BtnStart->click();
    EXPECT_EQ(hints.Count, 1);
    EXPECT_EQ(finished.count(), 0);
    // A key still claimed after the prompt would be missing from the lists and could not be
    // claimed again at the next Start.
    EXPECT_TRUE(FClaims.Claimed.isEmpty());
    EXPECT_EQ(screen.ComboBoxPause->currentText(), u"F5"_s);
    EXPECT_EQ(screen.ComboBoxStop->currentText(), u"F2"_s);
}

// The stored camera is matched without regard to case, and a name that is gone falls back to the
// first camera. Closing then stores the camera selected in the list.
TEST_F(RecordDialogTest, CameraListSelectsTheStoredCamera) {
    Options().VideoDevices = u"cam b"_s;
    TFmRecordCamera camera(nullptr, FSetup);
    EXPECT_EQ(camera.ComboBoxVideoDevices->currentText(), u"Cam B"_s);
    Options().VideoDevices = u"Gone"_s;
    TFmRecordCamera other(nullptr, FSetup);
    EXPECT_EQ(other.ComboBoxVideoDevices->currentText(), u"Cam A"_s);
    other.ComboBoxVideoDevices->setCurrentIndex(1);
    other.BtnCancel->click();
    EXPECT_EQ(Options().VideoDevices, u"Cam B"_s);
}

TEST_F(RecordDialogTest, CameraDialogWithoutCameraSaysSo) {
    FDevices.VideoNames.clear();
    TFmRecordCamera camera(nullptr, FSetup);
    QSignalSpy finished(&camera, &QDialog::finished);
    camera.BtnStart->click();
    EXPECT_EQ(FMessages, QStringList{TFmRecordCamera::NoVideoDeviceText()});
    EXPECT_EQ(finished.count(), 0);
    // Start has to work again after the message, so that the user can plug in a camera and retry.
    EXPECT_TRUE(camera.BtnStart->isEnabled());
}

// Declining the prompt used to leave Start disabled for good, with only Cancel left.
TEST_F(RecordDialogTest, CameraDeclinedNoAudioPromptEnablesStartAgain) {
    FDevices.AudioNames.clear();
    TFmRecordCamera camera(nullptr, FSetup);
    TModalAnswers<TFmAudioHint> hints([&](TFmAudioHint& hint) {
        // The microphone turns up while the prompt is open, so the rebuilt sound list has three
        // rows: the device and the two reserved ones.
        FDevices.AudioNames = {u"USB Mic"_s};
        hint.BtnCancel->click();
    });
    QSignalSpy finished(&camera, &QDialog::finished);
    camera.BtnStart->click();
    EXPECT_EQ(hints.Count, 1);
    EXPECT_EQ(finished.count(), 0);
    // Declining must also end the probing state, not just close the prompt.
    EXPECT_FALSE(camera.Probing());
    EXPECT_TRUE(camera.BtnStart->isEnabled());
    EXPECT_EQ(camera.AudioRows().size(), 3);
    // Rebuilding the sound list must leave the cameras as they were, neither lost nor added twice.
    EXPECT_EQ(camera.ComboBoxVideoDevices->count(), 2);
}

} // namespace
