/*
 * Drives the video settings dialog through its widgets and checks what reaches the global options,
 * the runtime values and the settings file. The fixture resets that global state for every test,
 * points the settings at a temporary directory and catches message boxes in a list. Tests fill
 * Options() first, then open the dialog, change widgets and press a button, since the dialog takes
 * its values when it is opened. Folder, picture and font choices are replaced by functions set on
 * the dialog. Where a real modal window opens, a zero timer is started beforehand, because the
 * click returns only after that window has closed.
 */
#include "app/fake_file_system.h"
#include "app/fm_main.h"
#include "app/qt_print.h"
#include "control/recording_session.h"
#include "engine/canvas_buffer.h"
#include "engine/watermark_painter.h"
#include "lang/apply_language.h"
#include "options/font_text.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "options/settings_store.h"
#include "options/watermark_settings.h"
#include "platform/platform_services.h"
#include "settings/fm_video_settings.h"
#include "settings/font_color_dialog.h"
#include "settings/watermark_preview.h"
#include "settings/watermark_preview_picture.h"
#include "support/test_tools.h"
#include "widgets/message_box.h"
#include "widgets/spin_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Height is negative to mean a character height in pixels, the Windows convention. Size is the
// same height in points at 96 dpi, cut to a whole number: 30 pixels give 22. Color keeps red in
// the lowest byte, so 0x000000FF is red and 0x0000FFFF is yellow.
TFontRecord PixelFont(int pixels, uint32_t color = 0x00FFFFFF) {
    TFontRecord f;
    f.Name = u"DejaVu Sans"_s;
    f.Height = -pixels;
    f.Size = pixels * 72 / 96;
    f.Color = color;
    return f;
}

// Converting points to pixels and back loses fractions, so Size is set again afterwards: 20 points
// become 26 pixels, which PixelFont would turn into 19 points. 48 points give exactly 64 pixels.
TFontRecord PointFont(int points) {
    TFontRecord f = PixelFont(points * 96 / 72);
    f.Size = points;
    return f;
}

// Runs `check` on the modal window that the next action opens, then closes that window.
void OnNextModal(std::function<void(QWidget*)> check) {
    QTimer::singleShot(0, [check = std::move(check)] {
        QWidget* modal = QApplication::activeModalWidget();
        // Without this test a window that never opened would lead to a null pointer in `check`;
        // now it is reported as a failure.
        if (!modal) {
            ADD_FAILURE() << "no modal window opened";
            return;
        }
        check(modal);
        // `check` may already have closed the window, for instance with accept(); then its result
        // is left alone. Otherwise reject() ends the modal loop, so that the waiting action can
        // return.
        if (modal->isVisible())
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
    });
}

// Gives each test fresh global options and runtime values, a temporary directory and a recorder
// for message boxes. Options() and Runtime() outlive the fixture, so they are reset both before
// and after a test.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        Options() = TOptions();
        Runtime() = TRuntimeValues();
        Options().StoreDir = FDir.filePath(u"store"_s);
        // The store folder is made here, so that tests which press OK without touching it start
        // from a usable folder. The settings file is not created, which lets tests check that
        // nothing was written.
        QDir().mkpath(Options().StoreDir);
        Runtime().SettingsFileName = FDir.filePath(u"Marowen60.ini"_s);
        FSettings.SetFileName(Runtime().SettingsFileName);
        // The watermark font as the main window makes it at start-up.
        QWidget window;
        // The record in Runtime() and the text in Options() describe the same font and are set
        // together. The colour is replaced by clWindowText, the value the watermark default button
        // also restores.
        TFontRecord font = TFontRecord::FromQFont(window.font(), QColor());
        font.Color = TFontRecord::clWindowText;
        Runtime().WatermarkFont = font;
        Options().WMark_TextFontInfo = FontToText(font);
        // Message boxes are stored and answered with Ok at once, so none of them blocks a test.
        // The texts can be checked in Messages afterwards.
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            Messages.append(call);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture and has to go before the fixture is destroyed.
        SetMessageSinkForTesting({});
        Options() = TOptions();
        Runtime() = TRuntimeValues();
    }

    // A dialog as its openers make it: created, then the texts applied.
    std::unique_ptr<TFmVideoSettings> Open() {
        auto dialog = std::make_unique<TFmVideoSettings>(FSettings, Runtime());
        // ApplyLanguage gets no dialog passed to it, so the dialog must exist before the call for
        // its texts to be set.
        ApplyLanguage();
        return dialog;
    }
    // Shown and active, for focus and keyboard.
    std::unique_ptr<TFmVideoSettings> OpenShown() {
        auto dialog = Open();
        dialog->show();
        // Keyboard focus belongs to the active window, so checks of QApplication::focusWidget()
        // and typed keys are only meaningful after this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
    // Gives the bytes on disk, or an empty array if the file cannot be opened; a contains() check
    // then fails in the ordinary way.
    QByteArray SettingsFile() const {
        QFile file(Runtime().SettingsFileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
    // Members are built before SetUp runs, so the store gets its real file name there. SetUp
    // assigns into the object returned by Options() and does not replace it.
    TSettingsStore FSettings{Options(), QString()};
    QList<TMessageBoxCall> Messages;
};

TEST_F(SettingsDialogTest, LoadsTheOptions) {
    // The last row shows that stored values and shown rows can differ: "wmv" selects the row WMV
    // whatever its case, and "Auto" is shown as 自动.
    const struct {
        int rate;
        QString type, size, rateRow, typeRow, sizeRow;
    } cases[] = {
        {3, u"MP4"_s, u"1280*720 (720P)"_s, u"3"_s, u"MP4"_s, u"1280*720 (720P)"_s},
        {25, u"FLV"_s, u"320*240 (QVGA)"_s, u"25"_s, u"FLV"_s, u"320*240 (QVGA)"_s},
        {15, u"wmv"_s, u"Auto"_s, u"15"_s, u"WMV"_s, u"自动"_s},
    };
    // The numbers differ from one another, so a value loaded into the wrong widget shows up as a
    // failure.
    for (const auto& c : cases) {
        Options().VideoRate = c.rate;
        Options().VideoType = c.type;
        Options().VideoSize = c.size;
        Options().LimitVideoSize = 12;
        Options().LimitVideoTime = 34;
        Options().WMark_ImageHorAlign = 1;
        Options().WMark_TextVerAlign = 2;
        Options().WMark_TextHorAlignMargin = 77;
        Options().WMark_ImageFileName = u"/a/b.bmp"_s;
        Options().WMark_TextStr = u"mark"_s;
        const auto d = Open();
        EXPECT_EQ(d->ComboBoxVideoRate->currentText(), c.rateRow);
        EXPECT_EQ(d->ComboBoxFileFormat->currentText(), c.typeRow);
        EXPECT_EQ(d->ComboBoxVideoSize->currentText(), c.sizeRow);
        EXPECT_EQ(d->SpinEditLimitSize->Value(), 12);
        EXPECT_EQ(d->SpinEditLimitTime->Value(), 34);
        EXPECT_EQ(d->EditStoreDir->text(), Options().StoreDir);
        EXPECT_EQ(d->ComboBoxImageHorizontal->currentIndex(), 1);
        EXPECT_EQ(d->ComboBoxTextVertical->currentIndex(), 2);
        EXPECT_EQ(d->SpinEditTextHorizontalMargin->Value(), 77);
        EXPECT_EQ(d->EditWaterMarkImage->text(), "/a/b.bmp");
        EXPECT_EQ(d->EditWaterMarkText->text(), "mark");
        EXPECT_EQ(d->PageControl->currentWidget(), d->TabGeneral);
    }
}

TEST_F(SettingsDialogTest, GeneralDefaultButtonAndSizeHint) {
    const auto d = Open();
    EXPECT_FALSE(d->BtnGeneralDefault->isEnabled());
    // isHidden() tells whether the label itself was hidden. isVisible() would be false here in any
    // case, because this dialog is never shown.
    EXPECT_TRUE(d->Label1->isHidden());
    EXPECT_EQ(d->Label1->text(), u"非自动会占用较多CPU速度，建议使用自动选项。"_s);

    d->ComboBoxVideoSize->setCurrentText(u"640*480 (VGA)"_s);
    EXPECT_TRUE(d->BtnGeneralDefault->isEnabled());
    EXPECT_FALSE(d->Label1->isHidden());

    // Several fields are moved away from their defaults at once. The click must bring them all
    // back but keep the store folder, which is not one of the defaults.
    d->ComboBoxFileFormat->setCurrentIndex(2);
    d->ComboBoxVideoRate->setCurrentIndex(0);
    d->SpinEditLimitSize->SetValue(100);
    d->SpinEditLimitTime->SetValue(5);
    d->EditStoreDir->setText(u"/chosen/folder"_s);
    d->BtnGeneralDefault->click();
    EXPECT_EQ(d->ComboBoxFileFormat->currentText(), "WMV");
    EXPECT_EQ(d->ComboBoxVideoRate->currentText(), "15");
    EXPECT_EQ(d->ComboBoxVideoSize->currentIndex(), 0);
    EXPECT_EQ(d->SpinEditLimitSize->Value(), 0);
    EXPECT_EQ(d->SpinEditLimitTime->Value(), 0);
    EXPECT_EQ(d->EditStoreDir->text(), "/chosen/folder");
    EXPECT_FALSE(d->BtnGeneralDefault->isEnabled());
    EXPECT_TRUE(d->Label1->isHidden());

    // Each change alone enables the button.
    const std::function<void(TFmVideoSettings&)> changes[] = {
        [](TFmVideoSettings& s) { s.ComboBoxFileFormat->setCurrentIndex(1); },
        [](TFmVideoSettings& s) { s.ComboBoxVideoRate->setCurrentIndex(13); },
        [](TFmVideoSettings& s) { s.ComboBoxVideoSize->setCurrentIndex(5); },
        [](TFmVideoSettings& s) { s.SpinEditLimitSize->SetValue(1); },
        [](TFmVideoSettings& s) { s.SpinEditLimitTime->SetValue(1); },
    };
    for (const auto& change : changes) {
        // Going back to the defaults first leaves exactly one change in effect per pass. In the
        // first pass the button is disabled and click() does nothing, but the values are defaults
        // already.
        d->BtnGeneralDefault->click();
        change(*d);
        EXPECT_TRUE(d->BtnGeneralDefault->isEnabled());
    }
}

// The codec list under the file format: H.264 for MP4, MOV and FLV, the classic codec shown
// and the list disabled for WMV and where libx264 is missing (with the reason).
TEST_F(SettingsDialogTest, VideoCodecListFollowsTheFormatAndTheEncoder) {
    Options().VideoType = u"MP4"_s;
    Options().VideoCodec = u"H264"_s;
    const auto d = Open();
    // The check for the encoder is replaced, so the result does not depend on the FFmpeg library
    // installed on the machine.
    d->HasH264Encoder = [] { return true; };
    EXPECT_EQ(d->ComboBoxVideoCodec->itemText(0), u"标准编码"_s);
    EXPECT_EQ(d->ComboBoxVideoCodec->itemText(1), u"H.264（文件更小，浏览器和手机可直接播放）"_s);
    // The steps run on one dialog, and their order matters. H.264 is the stored choice; WMV shows
    // row 0, yet MOV right after it shows row 1 again, so the choice survives a format that cannot
    // use it. The same holds after FLV without the encoder. WMV without the encoder gives no
    // reason, since it would not use H.264 anyway.
    const struct {
        const char* format;
        bool hasEncoder;
        bool enabled;
        int row;
        bool reason;
    } steps[] = {
        {"WMV", true, false, 0, false},  {"MOV", true, true, 1, false},
        {"FLV", false, false, 0, true},  {"MP4", true, true, 1, false},
        {"WMV", false, false, 0, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.format) + (s.hasEncoder ? "" : " without libx264"));
        d->HasH264Encoder = [&s] { return s.hasEncoder; };
        d->ComboBoxFileFormat->setCurrentText(QString::fromLatin1(s.format));
        EXPECT_EQ(d->ComboBoxVideoCodec->isEnabled(), s.enabled);
        EXPECT_EQ(d->ComboBoxVideoCodec->currentIndex(), s.row);
        // The label is checked with isHidden() because the dialog is not shown; `reason` is true
        // only for a format that could use H.264 but lacks the encoder.
        EXPECT_EQ(!d->LabelVideoCodecMissing->isHidden(), s.reason);
    }
    EXPECT_EQ(d->LabelVideoCodecMissing->text(),
              u"FFmpeg 库缺少 libx264 编码器，无法使用 H.264。"_s);

    // The default button leaves the classic codec, also for a format chosen afterwards.
    d->HasH264Encoder = [] { return true; };
    d->ComboBoxFileFormat->setCurrentText(u"FLV"_s);
    EXPECT_TRUE(d->BtnGeneralDefault->isEnabled());
    d->BtnGeneralDefault->click();
    EXPECT_FALSE(d->BtnGeneralDefault->isEnabled());
    d->ComboBoxFileFormat->setCurrentText(u"MOV"_s);
    // The encoder is present and MOV allows H.264, so row 0 can only come from the default button
    // having cleared the earlier choice.
    EXPECT_EQ(d->ComboBoxVideoCodec->currentIndex(), 0);

    // A choice made by hand after the defaults counts again, and OK carries it into the options
    // and the file.
    d->ComboBoxVideoCodec->setCurrentIndex(1);
    d->BtnOk->click();
    EXPECT_EQ(Options().VideoType, "MOV");
    EXPECT_EQ(Options().VideoCodec, "H264");
    EXPECT_TRUE(SettingsFile().contains("VideoCodec=H264")) << SettingsFile().toStdString();
}

TEST_F(SettingsDialogTest, OkWritesTheOptionsAndTheFile) {
    // The four alignments are given so that none is left at 0. After OK the rows are filled again,
    // and a selection lost in that step would show as a wrong row.
    Options().WMark_ImageHorAlign = 2;
    Options().WMark_ImageVerAlign = 1;
    Options().WMark_TextHorAlign = 1;
    Options().WMark_TextVerAlign = 2;
    const auto d = Open();
    EXPECT_EQ(d->ComboBoxVideoSize->itemText(0), u"自动"_s);
    d->ComboBoxFileFormat->setCurrentText(u"MOV"_s);
    d->ComboBoxVideoRate->setCurrentText(u"20"_s);
    d->SpinEditLimitTime->SetValue(9);
    d->EditWaterMarkText->setText(u"Marowen"_s);
    d->ComboBoxTextHorizontal->setCurrentIndex(2);
    d->SpinEditImageVerticalMargin->SetValue(17);
    d->BtnOk->click();

    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(Messages.isEmpty());
    const TOptions& o = Options();
    // The row is shown as 自动, but the options and the file keep the word Auto, which does not
    // depend on the language of the interface.
    EXPECT_EQ(o.VideoSize, "Auto");
    EXPECT_EQ(d->ComboBoxVideoSize->currentText(), u"自动"_s);
    EXPECT_EQ(o.VideoType, "MOV");
    EXPECT_EQ(o.VideoRate, 20);
    EXPECT_EQ(o.LimitVideoTime, 9);
    EXPECT_EQ(o.WMark_TextStr, "Marowen");
    EXPECT_EQ(o.WMark_TextHorAlign, 2);
    EXPECT_EQ(o.WMark_ImageVerAlignMargin, 17);
    // OK has to update the font in two places, the text in the options and the record in the
    // runtime values, and both must match the dialog's font.
    EXPECT_EQ(o.WMark_TextFontInfo, FontToText(d->WaterMarkFont()));
    EXPECT_EQ(Runtime().WatermarkFont, d->WaterMarkFont());
    const QByteArray file = SettingsFile();
    // The value is compared up to the line end, so a longer value that begins with Auto would not
    // pass. Either kind of line end is accepted.
    EXPECT_TRUE(file.contains("VideoSize=Auto\n") || file.contains("VideoSize=Auto\r\n"))
        << file.toStdString();
    EXPECT_TRUE(file.contains("VideoType=MOV"));
    EXPECT_TRUE(file.contains("WMark_TextStr=Marowen"));

    // The texts applied again: the built-in rows with the saved alignments selected.
    EXPECT_EQ(d->ComboBoxImageHorizontal->currentText(), u"右"_s);
    EXPECT_EQ(d->ComboBoxImageVertical->currentText(), u"中"_s);
    EXPECT_EQ(d->ComboBoxTextHorizontal->currentText(), u"右"_s);
    EXPECT_EQ(d->ComboBoxTextVertical->currentText(), u"下"_s);
    const QStringList horizontal = {u"左"_s, u"中"_s, u"右"_s};
    const QStringList vertical = {u"上"_s, u"中"_s, u"下"_s};
    for (QComboBox* list : {d->ComboBoxImageHorizontal, d->ComboBoxTextHorizontal,
                            d->ComboBoxImageVertical, d->ComboBoxTextVertical}) {
        // The whole list is compared, so rows added a second time when the texts are applied again
        // would be noticed.
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->itemText(i);
        EXPECT_EQ(rows, list == d->ComboBoxImageHorizontal || list == d->ComboBoxTextHorizontal
                            ? horizontal
                            : vertical);
    }
}

TEST_F(SettingsDialogTest, AlignmentOutsideTheListsLeavesNoSelection) {
    // The lists have the rows 0 to 2, so one value lies above the range and one below it.
    Options().WMark_ImageHorAlign = 3;
    Options().WMark_TextVerAlign = -2;
    const auto d = Open();
    EXPECT_EQ(d->ComboBoxImageHorizontal->currentIndex(), -1);
    EXPECT_EQ(d->ComboBoxTextVertical->currentIndex(), -1);
    EXPECT_EQ(d->ComboBoxImageVertical->currentIndex(), 0);
    d->BtnOk->click();
    // OK writes the row number of the list, which is -1 without a selection. The loaded values 3
    // and -2 are therefore not kept.
    EXPECT_EQ(Options().WMark_ImageHorAlign, -1);
    EXPECT_EQ(Options().WMark_TextVerAlign, -1);
}

// The margin's range is kept when the field is left; OK pressed by Enter in the field takes
// the number as typed.
TEST_F(SettingsDialogTest, MarginBeyondItsRange) {
    {
        const auto d = OpenShown();
        d->PageControl->setCurrentWidget(d->TabSheetWaterMark);
        TSpinEdit* margin = d->SpinEditTextHorizontalMargin;
        margin->setFocus();
        margin->Edit()->selectAll();
        QTest::keyClicks(margin->Edit(), u"70000"_s);
        // While the field has the focus, its value follows the typing and may exceed the range;
        // the default button reacts to it already.
        EXPECT_EQ(margin->Value(), 70000);
        EXPECT_TRUE(d->BtnDefaultWaterMark->isEnabled());
        // Moving the focus away is what applies the range: 70000 becomes 65535, and OK then saves
        // the limited value.
        d->EditWaterMarkText->setFocus();
        EXPECT_EQ(margin->Value(), 65535);
        d->BtnOk->click();
        EXPECT_EQ(Options().WMark_TextHorAlignMargin, 65535);
    }
    {
        const auto d = OpenShown();
        d->PageControl->setCurrentWidget(d->TabSheetWaterMark);
        TSpinEdit* margin = d->SpinEditImageVerticalMargin;
        margin->setFocus();
        margin->Edit()->selectAll();
        QTest::keyClicks(margin->Edit(), u"70000"_s);
        // The key goes to the widget that has the focus, as it would for a user. OK runs while the
        // focus is still in the field, so the limit applied on leaving it does not come first and
        // 70000 is saved.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(Options().WMark_ImageVerAlignMargin, 70000);
        EXPECT_TRUE(SettingsFile().contains("WMark_ImageVerAlignMargin=70000"));
    }
    {
        // At most five digits can be typed into a margin, ten into a limit.
        const auto d = OpenShown();
        d->SpinEditLimitSize->setFocus();
        d->SpinEditLimitSize->Edit()->selectAll();
        QTest::keyClicks(d->SpinEditLimitSize->Edit(), u"123456789012"_s);
        // The first ten of the twelve typed digits remain, and 1234567890 still fits a signed
        // 32-bit number, whose maximum is 2147483647.
        EXPECT_EQ(d->SpinEditLimitSize->Value(), 1234567890);
        d->PageControl->setCurrentWidget(d->TabSheetWaterMark);
        TSpinEdit* margin = d->SpinEditImageHorizontalMargin;
        margin->setFocus();
        margin->Edit()->selectAll();
        QTest::keyClicks(margin->Edit(), u"1234567"_s);
        // The sixth and seventh digits are not taken, so the value is 12345 and not a limited
        // 65535.
        EXPECT_EQ(margin->Value(), 12345);
    }
}

// A watermark file that is missing or not a picture stops OK on the watermark page.
TEST_F(SettingsDialogTest, MissingImageStopsOkOnTheWatermarkPage) {
    // The name ends in .png but the content is no picture, so the second case can only be caught
    // by reading the file.
    const QString notPicture = FDir.filePath(u"notes.png"_s);
    ASSERT_TRUE(WriteNotAPicture(notPicture));
    const struct {
        QString File;
        QString Said;
    } cases[] = {
        {FDir.filePath(u"gone.bmp"_s), u"图像水印文件不存在。"_s},
        {notPicture, u"图像水印文件不是可以读取的图片（支持 BMP、PNG、JPEG）。\n"_s + notPicture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        Messages.clear();
        // Taken anew in each pass, because the pass before ended with a successful OK that stored
        // the video rate 3.
        const TOptions before = Options();
        const auto d = OpenShown();
        // An unrelated edit on the other page. It must neither reach the options while OK is
        // refused nor get lost in the dialog.
        d->ComboBoxVideoRate->setCurrentIndex(0);
        d->EditWaterMarkImage->setText(c.File);
        d->BtnOk->click();
        // ASSERT is needed here, since the lines below read Messages[0] and must not run on an
        // empty list.
        ASSERT_EQ(Messages.size(), 1);
        EXPECT_EQ(Messages[0].Title, "Marowen");
        EXPECT_EQ(Messages[0].Text, c.Said);
        EXPECT_EQ(Messages[0].Icon, QMessageBox::Warning);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->PageControl->currentWidget(), d->TabSheetWaterMark);
        EXPECT_EQ(QApplication::focusWidget(), d->EditWaterMarkImage);
        // The picture is checked before anything is stored: a refused OK changes neither the
        // options nor the disk.
        EXPECT_EQ(Options(), before);
        EXPECT_FALSE(QFile::exists(Runtime().SettingsFileName));
        // The edits stay; an empty path passes.
        EXPECT_EQ(d->ComboBoxVideoRate->currentIndex(), 0);
        d->EditWaterMarkImage->clear();
        d->BtnOk->click();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(Options().VideoRate, 3);
        // The next pass checks again that no settings file exists, so the one just written has to
        // go.
        QFile::remove(Runtime().SettingsFileName);
    }
}

// A store folder that cannot take recordings stops OK on the General page; one removed since
// it was chosen is made again.
TEST_F(SettingsDialogTest, StoreFolderIsCheckedAtOk) {
    // The blocker is a plain file, so no folder can be created below it.
    QFile blocker(FDir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unusable = FDir.filePath(u"blocker/store"_s);
    const auto d = OpenShown();
    // The other page is put in front first, so that the switch back to the General page is really
    // caused by the refused OK.
    d->PageControl->setCurrentWidget(d->TabSheetWaterMark);
    d->EditStoreDir->setText(unusable);
    d->BtnOk->click();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Text,
              u"无法创建存储文件夹："_s + unusable + u"\n请在“设置”中选择其他存储文件夹。"_s);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->PageControl->currentWidget(), d->TabGeneral);

    // Neither removed nor the folder inside it exists, so OK has to create both levels. The failed
    // attempt before left the dialog open, and the same dialog is used again.
    const QString removed = FDir.filePath(u"removed/store"_s);
    d->EditStoreDir->setText(removed);
    d->BtnOk->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(Options().StoreDir, removed);
    EXPECT_TRUE(QFileInfo(removed).isDir());
}

TEST_F(SettingsDialogTest, FailedSaveIsShownAndChangesNothing) {
    // A settings path below a plain file cannot be written, also by root.
    QFile blocker(FDir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Both the runtime value and the store are pointed at the new path; changing only one would
    // leave the other at the writable file set in SetUp.
    Runtime().SettingsFileName = FDir.filePath(u"blocker/Marowen60.ini"_s);
    FSettings.SetFileName(Runtime().SettingsFileName);
    // The copies are taken after the path was changed and before the dialog opens, so any
    // difference later comes from the failed OK.
    const TOptions before = Options();
    const std::optional<TFontRecord> fontBefore = Runtime().WatermarkFont;

    const auto d = OpenShown();
    d->ComboBoxFileFormat->setCurrentIndex(1);
    d->EditWaterMarkText->setText(u"changed"_s);
    // The font is changed too, because it is kept apart from the options in Runtime() and must
    // stay unchanged as well when saving fails.
    d->ChooseFont = [](const TFontRecord&) { return PointFont(30); };
    d->BtnFont->click();
    d->BtnOk->click();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Title, "Marowen");
    EXPECT_TRUE(Messages[0].Text.startsWith(u"Unable to write to"_s))
        << Messages[0].Text.toStdString();
    EXPECT_EQ(Messages[0].Icon, QMessageBox::Warning);
    EXPECT_TRUE(d->isVisible());
    // A failed save must not leave the program running with settings that are not on disk, so
    // options and font are both compared with their copies.
    EXPECT_EQ(Options(), before);
    EXPECT_EQ(Runtime().WatermarkFont, fontBefore);
    // The edits are still there for another try.
    EXPECT_EQ(d->ComboBoxFileFormat->currentIndex(), 1);
    EXPECT_EQ(d->EditWaterMarkText->text(), "changed");
}

TEST_F(SettingsDialogTest, CancelLeavesEverythingAsItWas) {
    const TOptions before = Options();
    const std::optional<TFontRecord> fontBefore = Runtime().WatermarkFont;
    const auto d = OpenShown();
    d->ComboBoxVideoSize->setCurrentIndex(3);
    d->SpinEditLimitSize->SetValue(40);
    // The replacement answers at once without opening a folder dialog. Its result reaches the
    // dialog's edit only, which is why Cancel can drop it.
    d->ChooseFolder = [this](const QString&, const QString&) { return std::optional(FDir.path()); };
    d->BtnChange->click();
    d->ChooseFont = [](const TFontRecord&) { return PointFont(20); };
    d->BtnFont->click();
    d->EditWaterMarkText->setText(u"x"_s);
    d->BtnCancel->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(Options(), before);
    EXPECT_EQ(Runtime().WatermarkFont, fontBefore);
    // The file did not exist before, so its absence shows that Cancel wrote nothing.
    EXPECT_FALSE(QFile::exists(Runtime().SettingsFileName));
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(SettingsDialogTest, WatermarkDefaultButton) {
    const auto d = Open();
    EXPECT_FALSE(d->BtnDefaultWaterMark->isEnabled());
    const int designHeight = d->height();
    // Each entry changes a single value of the page. The last two go through the font button: one
    // keeps the font and changes only its colour, the other changes its size.
    const std::function<void(TFmVideoSettings&)> changes[] = {
        [](TFmVideoSettings& s) { s.ComboBoxImageHorizontal->setCurrentIndex(1); },
        [](TFmVideoSettings& s) { s.ComboBoxImageVertical->setCurrentIndex(2); },
        [](TFmVideoSettings& s) { s.ComboBoxTextHorizontal->setCurrentIndex(2); },
        [](TFmVideoSettings& s) { s.ComboBoxTextVertical->setCurrentIndex(1); },
        [](TFmVideoSettings& s) { s.SpinEditImageHorizontalMargin->SetValue(1); },
        [](TFmVideoSettings& s) { s.SpinEditImageVerticalMargin->SetValue(2); },
        [](TFmVideoSettings& s) { s.SpinEditTextHorizontalMargin->SetValue(3); },
        [](TFmVideoSettings& s) { s.SpinEditTextVerticalMargin->SetValue(4); },
        [](TFmVideoSettings& s) { s.EditWaterMarkImage->setText(u"a"_s); },
        [](TFmVideoSettings& s) { s.EditWaterMarkText->setText(u"b"_s); },
        [](TFmVideoSettings& s) {
            // Starts from the font passed in, so name and size stay equal and the colour alone
            // must be enough to enable the button.
            s.ChooseFont = [](const TFontRecord& f) {
                TFontRecord red = f;
                red.Color = 0x000000FF;
                return std::optional(red);
            };
            s.BtnFont->click();
        },
        [](TFmVideoSettings& s) {
            s.ChooseFont = [](const TFontRecord&) { return std::optional(PointFont(48)); };
            s.BtnFont->click();
        },
    };
    int i = 0;
    for (const auto& change : changes) {
        change(*d);
        EXPECT_TRUE(d->BtnDefaultWaterMark->isEnabled()) << "change " << i;
        d->BtnDefaultWaterMark->click();
        EXPECT_FALSE(d->BtnDefaultWaterMark->isEnabled()) << "change " << i;
        // A large font makes the edit and the dialog taller, as the last change with 48 points may
        // do; the default button has to take that growth back too.
        EXPECT_EQ(d->height(), designHeight) << "change " << i;
        ++i;
    }
    EXPECT_EQ(d->Values().TextFont.Color, TFontRecord::clWindowText);
    EXPECT_TRUE(d->EditWaterMarkImage->text().isEmpty());
    EXPECT_EQ(d->ComboBoxTextVertical->currentIndex(), 0);
}

TEST_F(SettingsDialogTest, LargeFontMakesTheDialogTaller) {
    const auto d = OpenShown();
    d->PageControl->setCurrentWidget(d->TabSheetWaterMark);
    // Gives the layout time to settle after the page change; a height read too early would spoil
    // the comparison below.
    QTest::qWait(20);
    const int height = d->height();
    const int editHeight = d->EditWaterMarkText->height();
    const QRect screen = d->screen()->geometry();

    d->ChooseFont = [](const TFontRecord&) { return std::optional(PointFont(48)); };
    d->BtnFont->click();
    QTest::qWait(50);
    const int grown = d->EditWaterMarkText->height() - editHeight;
    EXPECT_GT(grown, 30);
    // The dialog grows by exactly as much as the edit, so the other widgets keep their room.
    EXPECT_EQ(d->height(), height + grown);
    EXPECT_EQ(d->Values().TextFont, PointFont(48));
    // 48 points at 96 dpi are 48 * 96 / 72 = 64 pixels.
    EXPECT_EQ(d->EditWaterMarkText->font().pixelSize(), 64);
    // The whole edit stays inside the text group.
    EXPECT_TRUE(d->GroupBoxText->rect().contains(d->EditWaterMarkText->geometry().translated(
        d->EditWaterMarkText->parentWidget()->mapTo(d->GroupBoxText, QPoint(0, 0)))));

    // Never taller than the screen less 60, and then centred vertically.
    d->ChooseFont = [](const TFontRecord&) { return std::optional(PointFont(400)); };
    d->BtnFont->click();
    QTest::qWait(50);
    // The height of the window with its frame must lie within one pixel of the limit: on a screen
    // 1080 high, 1019 or 1020 is accepted. The upper bound alone would also pass for a dialog that
    // did not grow.
    EXPECT_LE(d->frameGeometry().height(), screen.height() - 60);
    EXPECT_GE(d->frameGeometry().height(), screen.height() - 61);
    EXPECT_NEAR(d->frameGeometry().top(), (screen.height() - d->frameGeometry().height()) / 2, 1);
}

TEST_F(SettingsDialogTest, ApplyingTheTextsTwiceEqualsOnce) {
    Options().VideoSize = u"720*480 (480P)"_s;
    Options().WMark_ImageVerAlign = 2;
    const auto d = Open();
    // Collects the texts into one list so that two states can be compared. Label texts carry the
    // object name, which helps to find the one that differs. Combo boxes add their current row and
    // every item, so doubled rows or a lost selection change the list.
    auto texts = [&d] {
        QStringList t{d->windowTitle(), d->StoreFolderStr, d->ImageFileNotExistsMsg};
        t += d->PictureFilter;
        for (int i = 0; i < d->PageControl->count(); ++i)
            t << d->PageControl->tabText(i);
        for (const QLabel* l : d->findChildren<QLabel*>())
            t << l->objectName() + l->text();
        for (const QAbstractButton* b : d->findChildren<QAbstractButton*>())
            t << b->text();
        for (const QGroupBox* g : d->findChildren<QGroupBox*>())
            t << g->title();
        for (const QComboBox* c : d->findChildren<QComboBox*>()) {
            t << QString::number(c->currentIndex());
            for (int i = 0; i < c->count(); ++i)
                t << c->itemText(i);
        }
        return t;
    };
    const QStringList once = texts();
    // Open() has applied the texts once already, so this is the second time.
    ApplyLanguage();
    EXPECT_EQ(texts(), once);
    EXPECT_EQ(d->windowTitle(), u"设置"_s);
    EXPECT_EQ(d->PageControl->tabText(0), u"普通"_s);
    EXPECT_EQ(d->PageControl->tabText(1), u"水印"_s);
    EXPECT_EQ(d->BtnOk->text(), u"确定"_s);
    EXPECT_EQ(d->BtnCancel->text(), u"取消"_s);
    EXPECT_EQ(d->BtnGeneralDefault->text(), u"默认"_s);
    EXPECT_EQ(d->BtnDefaultWaterMark->text(), u"默认"_s);
    EXPECT_EQ(d->LabelMargin4->text(), u"边距:"_s);
    EXPECT_EQ(d->LabelPixel3->text(), u"像素"_s);
    EXPECT_EQ(d->LabelTextVertical->text(), u"垂直:"_s);
    EXPECT_EQ(d->GroupBoxText->title(), u"文字水印"_s);
    EXPECT_EQ(d->StoreFolderStr, u"请选择一个要保存录像的文件夹："_s);
    EXPECT_EQ(d->PictureFilter.value(0), u"位图文件(*.bmp *.BMP)"_s);
    EXPECT_EQ(d->ComboBoxVideoSize->currentText(), u"720*480 (480P)"_s);
    EXPECT_EQ(d->ComboBoxImageVertical->currentText(), u"下"_s);
}

TEST_F(SettingsDialogTest, StoreFolderIsChangedOnlyThroughTheFolderDialog) {
    const auto d = Open();
    EXPECT_TRUE(d->EditStoreDir->isReadOnly());
    QString prompt, start;
    // The function below captures `answer` by reference, so a later assignment changes what the
    // next click gets back.
    std::optional<QString> answer = FDir.path();
    d->ChooseFolder = [&](const QString& p, const QString& s) {
        prompt = p;
        start = s;
        return answer;
    };
    d->BtnChange->click();
    EXPECT_EQ(prompt, u"请选择一个要保存录像的文件夹："_s);
    EXPECT_EQ(start, Options().StoreDir);
    EXPECT_EQ(d->EditStoreDir->text(), FDir.path());

    answer = std::nullopt; // cancelled
    d->BtnChange->click();
    EXPECT_EQ(d->EditStoreDir->text(), FDir.path());

    // The folder shown in the edit is moved away, so the dialog is asked to start at a path that
    // no longer exists.
    QDir(FDir.path()).rename(u"store"_s, u"moved"_s);
    d->EditStoreDir->setText(FDir.filePath(u"store"_s));
    d->BtnChange->click();
    EXPECT_EQ(start, "");
    // The answer is still the cancelled one, so the edit keeps its path and OK saves that path,
    // although the folder was moved.
    d->BtnOk->click();
    EXPECT_EQ(Options().StoreDir, FDir.filePath(u"store"_s));
}

TEST_F(SettingsDialogTest, BrowseStartsAtThePictureAndShowsTheChoice) {
    const QString picture = FDir.filePath(u"mark.png"_s);
    // A real file is written, so that the path in the options leads to an existing picture and can
    // serve as the starting point.
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    Options().WMark_ImageFileName = picture;
    const auto d = Open();
    QStringList filters;
    QString directory, name;
    d->ChoosePicture = [&](const QStringList& f, const QString& dir, const QString& file) {
        filters = f;
        directory = dir;
        name = file;
        return std::optional(u"/pictures/new.bmp"_s);
    };
    d->BtnBrowse->click();
    EXPECT_EQ(filters, QStringList({u"位图文件(*.bmp *.BMP)"_s, u"PNG (*.png *.PNG)"_s,
                                    u"JPEG (*.jpg *.jpeg *.JPG *.JPEG)"_s}));
    // The stored path is passed on in two parts, the folder and the file name.
    EXPECT_EQ(directory, FDir.path());
    EXPECT_EQ(name, "mark.png");
    // The chosen path is shown as it was returned. The test never creates that file, so browsing
    // does not check it; the check comes with OK or the preview.
    EXPECT_EQ(d->EditWaterMarkImage->text(), "/pictures/new.bmp");
}

TEST_F(SettingsDialogTest, PlatformDialogsAreOpenedWithTheirSettings) {
    const auto d = OpenShown();
    // A failed ASSERT inside the lambda leaves only the lambda, not the test. `seen` is set after
    // the checks, so it also tells whether they were reached.
    bool seen = false;
    OnNextModal([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), d->StoreFolderStr);
        EXPECT_EQ(QDir(files->directory()).absolutePath(), QDir(Options().StoreDir).absolutePath());
        seen = true;
    });
    d->BtnChange->click();
    EXPECT_TRUE(seen);
    // OnNextModal rejects the folder dialog after the checks, so this counts as a cancelled choice
    // and the edit stays as it was.
    EXPECT_EQ(d->EditStoreDir->text(), Options().StoreDir);

    seen = false;
    OnNextModal([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->nameFilters(), d->PictureFilter);
        EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFile);
        seen = true;
    });
    d->BtnBrowse->click();
    EXPECT_TRUE(seen);

    seen = false;
    OnNextModal([&](QWidget* modal) {
        auto* fonts = qobject_cast<TFontColorDialog*>(modal);
        ASSERT_NE(fonts, nullptr);
        EXPECT_EQ(TFontRecord::FromQFont(fonts->SelectedFont(), QColor()).Size,
                  d->WaterMarkFont().Size);
        EXPECT_FALSE(fonts->SelectedColor().has_value());
        seen = true;
        // Accepted here and not left to OnNextModal, which would reject it; the test is about
        // confirming a font without changing it.
        fonts->accept();
    });
    const TFontRecord font = d->WaterMarkFont();
    d->BtnFont->click();
    EXPECT_TRUE(seen);
    // Confirmed as it was shown: nothing changed.
    EXPECT_EQ(d->WaterMarkFont(), font);
    EXPECT_FALSE(d->BtnDefaultWaterMark->isEnabled());
}

TEST_F(SettingsDialogTest, PreviewShowsTheUnsavedWatermarks) {
    const QString picture = FDir.filePath(u"mark.bmp"_s);
    // At 120 by 60 pixels the picture is large enough to be found by single pixels, and its pure
    // red differs from the background and the yellow text.
    QImage red(120, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture, "BMP"));
    const auto d = OpenShown();
    d->PageControl->setCurrentWidget(d->TabSheetWaterMark);
    d->EditWaterMarkImage->setText(picture);
    d->ComboBoxImageHorizontal->setCurrentIndex(2);
    d->EditWaterMarkText->setText(u"Marowen"_s);
    d->ComboBoxTextHorizontal->setCurrentIndex(1);
    d->ComboBoxTextVertical->setCurrentIndex(1);
    d->ChooseFont = [](const TFontRecord&) { return std::optional(PixelFont(30, 0x0000FFFF)); };
    d->BtnFont->click();

    bool seen = false;
    // Started before the click that opens the preview, which does not return until the preview is
    // closed.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<TWatermarkPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->windowTitle(), u"预览"_s);
        EXPECT_EQ(preview->size(), QSize(640, 480));
        EXPECT_EQ(preview->Image1->geometry(), QRect(0, 0, 640, 480));
        // Both pictures are converted to the same format, because QImage does not treat pictures
        // of different formats as equal.
        const QImage shown =
            preview->Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected =
            DrawWatermarkPreview(d->Values()).Picture.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, expected);
        // Aligned right and top, the red picture reaches column 639 and covers row 10. The second
        // point lies at the bottom left, away from both picture and centred text, and shows the
        // plain background.
        EXPECT_EQ(shown.pixelColor(639, 10), QColor(Qt::red));
        EXPECT_EQ(shown.pixelColor(10, 470), QColor(0, 0, 128));
        seen = true;
        // A click on the picture closes it.
        QTest::mouseClick(preview->Image1, Qt::LeftButton, {}, QPoint(100, 100));
    });
    d->BtnPreviewWaterMark->click();
    EXPECT_TRUE(seen);
    // The preview must be gone after closing, not merely hidden, or each look would add another
    // child to the dialog.
    EXPECT_TRUE(d->findChildren<TWatermarkPreview*>().isEmpty());
    // Nothing was saved by looking.
    EXPECT_TRUE(Options().WMark_TextStr.isEmpty());
}

TEST_F(SettingsDialogTest, PreviewOfAMissingOrBrokenImage) {
    const auto d = OpenShown();
    d->PageControl->setCurrentWidget(d->TabSheetWaterMark);
    d->EditWaterMarkImage->setText(FDir.filePath(u"gone.bmp"_s));
    // The focus is put on the button first, so finding it in the image edit afterwards shows that
    // the refused preview moved it there.
    d->BtnPreviewWaterMark->setFocus();
    d->BtnPreviewWaterMark->click();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Text, u"图像水印文件不存在。"_s);
    EXPECT_EQ(QApplication::focusWidget(), d->EditWaterMarkImage);
    EXPECT_TRUE(d->findChildren<TWatermarkPreview*>().isEmpty());

    const QString broken = FDir.filePath(u"broken.bmp"_s);
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    d->EditWaterMarkImage->setText(broken);
    d->BtnPreviewWaterMark->click();
    // The list was not cleared, so the count is two and the new message is at index 1.
    ASSERT_EQ(Messages.size(), 2);
    EXPECT_EQ(Messages[1].Title, "Marowen");
    // In the interface's language, naming the file.
    EXPECT_EQ(Messages[1].Text,
              u"图像水印文件不是可以读取的图片（支持 BMP、PNG、JPEG）。\n"_s + broken);
    EXPECT_EQ(QApplication::focusWidget(), d->EditWaterMarkImage);
    EXPECT_TRUE(d->findChildren<TWatermarkPreview*>().isEmpty());
    EXPECT_TRUE(d->isVisible());
}

// A preview opened while a recording runs must not change the size of the text box that
// recording draws: it measures its own text, in its own font.
TEST_F(SettingsDialogTest, PreviewDuringARecordingLeavesItsTextBoxAlone) {
    const TBgr grey{90, 90, 90};
    {
        // The watermark fields are written under their lock, which is held for this block alone
        // and released before anything is painted.
        const auto lock = LockWatermarkFields();
        Options().WMark_TextStr = u"REC"_s;
        Options().WMark_TextHorAlign = 2;
        Options().WMark_TextVerAlign = 2;
        Runtime().WatermarkFont = PixelFont(14);
        Options().WMark_TextFontInfo = FontToText(*Runtime().WatermarkFont);
    }
    // Clears any size left from before, so the painter's first frame measures the text REC in the
    // 14 pixel font.
    Runtime().TextWatermarkExtent.Reset();
    TWatermarkPainter painter(QImage(), true);
    // Paints the watermark on a plain grey frame and returns the smallest rectangle around all
    // pixels that are no longer grey.
    auto textBox = [&] {
        TCanvasBuffer frame(320, 240, grey);
        painter.Paint(frame.Canvas(), {0, 0, 320, 240});
        // The limits start crossed over. If nothing is drawn they stay so, the rectangle is
        // invalid and the ASSERT below stops the test.
        int left = 320, right = -1, top = 240, bottom = -1;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (frame.At(x, y) != grey) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return QRect(QPoint(left, top), QPoint(right, bottom));
    };
    const QRect before = textBox();
    ASSERT_TRUE(before.isValid());
    // The measured size is kept in Runtime(), where the dialog's preview could reach it as well;
    // these copies are compared after the preview.
    const int width = Runtime().TextWatermarkExtent.Width;
    const int height = Runtime().TextWatermarkExtent.Height;

    const auto d = OpenShown();
    // At 48 points the preview's font is far larger than the 14 pixels of the recording, so a size
    // leaking from one to the other could not go unnoticed.
    d->ChooseFont = [](const TFontRecord&) { return std::optional(PointFont(48)); };
    d->BtnFont->click();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<TWatermarkPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        seen = true;
        preview->accept();
    });
    d->BtnPreviewWaterMark->click();
    ASSERT_TRUE(seen);

    EXPECT_EQ(Runtime().TextWatermarkExtent.Width, width);
    EXPECT_EQ(Runtime().TextWatermarkExtent.Height, height);
    // The same painter draws again. Equal numbers above are not enough: the box must also be in
    // the same place in the frame.
    EXPECT_EQ(textBox(), before);
}

TEST_F(SettingsDialogTest, ShowVideoSettingsDialogAppliesTextsAndDestroysTheDialog) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    bool seen = false;
    // The function called below shows the dialog modally and returns only after it has closed, so
    // the checks have to be queued first. They end with Cancel, without which the call would not
    // return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFmVideoSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(dialog->windowTitle(), u"设置"_s);
        EXPECT_EQ(dialog->ComboBoxVideoSize->itemText(0), u"自动"_s);
        EXPECT_TRUE(dialog->isModal());
        seen = true;
        dialog->BtnCancel->click();
    });
    ShowVideoSettingsDialog(&owner, FSettings, Runtime());
    EXPECT_TRUE(seen);
    // The owner lives on, so a dialog that was only closed would still be found among its
    // children.
    EXPECT_TRUE(owner.findChildren<TFmVideoSettings*>().isEmpty());
}

TEST_F(SettingsDialogTest, MainWindowSettingsButtonOpensTheDialog) {
    // Declared outside the inner block, so the fake file system outlives the window and the
    // session. Both are destroyed before the fakes are taken out at the end.
    TFakeFileSystem files(FDir.filePath(u"fs"_s));
    InstallPlatformFakesForTesting({.FileSystem = &files});
    {
        TRecordingSession session;
        // The window is built on the session and is declared after it, so it is destroyed first.
        TFmMain main(session);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        QCoreApplication::sendPostedEvents(&main); // reads the options, applies the texts
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TFmVideoSettings*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->parentWidget(), &main);
            EXPECT_EQ(dialog->windowTitle(), u"设置"_s);
            seen = true;
            dialog->BtnCancel->click();
        });
        // The click blocks until the queued lambda cancels the dialog. By then the dialog must
        // also be destroyed, which the check for children of the main window confirms.
        main.BtnSettings->click();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(main.findChildren<TFmVideoSettings*>().isEmpty());
    }
    InstallPlatformFakesForTesting({});
}

} // namespace
