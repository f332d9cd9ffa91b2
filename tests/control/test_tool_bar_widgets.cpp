// The recording windows without a recording: layout, texts, the border's ring, dragging, the
// completion window's buttons and the camera preview.
#include "app/qt_print.h"
#include "control/fm_camera_preview.h"
#include "control/fm_msg.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "fake_tool_bar_shell.h"
#include "lang/apply_language.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "platform/platform_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ToolBarWindow, LayoutAndFlags) {
    TFmToolBar bar;
    EXPECT_EQ(bar.size(), QSize(280, 30));
    EXPECT_EQ(bar.minimumSize(), bar.maximumSize());
    const Qt::WindowFlags flags = bar.windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(bar.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(bar.PanelBorder->geometry(), QRect(0, 0, 280, 30));
    EXPECT_FALSE(bar.SBtnStart->isVisibleTo(&bar));
    for (QToolButton* b : {bar.SBtnResume, bar.SBtnPause, bar.SBtnStop}) {
        EXPECT_TRUE(b->isVisibleTo(&bar));
        EXPECT_EQ(b->size(), QSize(56, 24));
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    // From the left: Resume, Pause, Stop, then the label filling the rest of the row.
    EXPECT_LT(bar.SBtnResume->x(), bar.SBtnPause->x());
    EXPECT_LT(bar.SBtnPause->x(), bar.SBtnStop->x());
    EXPECT_EQ(bar.LabelTime->x(), bar.SBtnStop->geometry().right() + 1);
    EXPECT_EQ(bar.LabelTime->text(), u"00:00:00   0.0MB"_s);
    EXPECT_EQ(bar.LabelTime->alignment(), Qt::AlignCenter);
    EXPECT_EQ(bar.SBtnStart->text(), u"开始"_s);
    // Ready at creation.
    EXPECT_TRUE(bar.SBtnStart->isEnabled());
    EXPECT_FALSE(bar.SBtnResume->isEnabled());
    EXPECT_FALSE(bar.SBtnPause->isEnabled());
    EXPECT_FALSE(bar.SBtnStop->isEnabled());
    EXPECT_FALSE(bar.Timer1->isActive());
    EXPECT_EQ(bar.Timer1->interval(), 100);
}

TEST(ToolBarWindow, ButtonTextsFromThePublicTexts) {
    TFmToolBar bar;
    ApplyLanguage();
    EXPECT_EQ(bar.SBtnPause->text(), u"暂停"_s);
    EXPECT_EQ(bar.SBtnResume->text(), u"继续"_s);
    EXPECT_EQ(bar.SBtnStop->text(), u"停止"_s);
}

// The keep-on-top timer runs exactly while the toolbar is shown.
TEST(ToolBarWindow, KeepOnTopWhileShown) {
    TFmToolBar bar;
    bar.show();
    EXPECT_TRUE(bar.Timer1->isActive());
    bar.hide();
    EXPECT_FALSE(bar.Timer1->isActive());
}

// With nothing recording, the commands and the stop message change nothing.
TEST(ToolBarWindow, CommandsWithoutARecordingAreHarmless) {
    TFakeToolBarShell shell;
    TFmToolBar bar;
    bar.SetShell(&shell);
    bar.SBtnStopClick();
    bar.SBtnPauseClick();
    bar.SBtnResumeClick();
    bar.PostStopRequest();
    QCoreApplication::postEvent(&bar, new QEvent(TFmToolBar::UserMsgEvent));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.State().Phase(), TToolBarPhase::Ready);
    EXPECT_TRUE(shell.Calls.isEmpty()) << shell.Calls.join(u',').toStdString();
    EXPECT_FALSE(shell.TrayResume || shell.TrayPause || shell.TrayStop);
}

// The buttons, the tray items and the border's blink interval follow each phase.
TEST(ToolBarWindow, PhasesReachButtonsTrayAndBorder) {
    TFakeToolBarShell shell;
    TFmRecordBorder border;
    FmRecordBorder = &border;
    TFmToolBar bar;
    bar.SetShell(&shell);
    border.show();

    bar.EnterPhase(TToolBarPhase::Recording);
    EXPECT_EQ(border.TimerBorderColor->interval(), 500);
    bar.EnterPhase(TToolBarPhase::Paused);
    EXPECT_FALSE(bar.SBtnStart->isEnabled());
    EXPECT_TRUE(bar.SBtnResume->isEnabled());
    EXPECT_FALSE(bar.SBtnPause->isEnabled());
    EXPECT_TRUE(bar.SBtnStop->isEnabled());
    EXPECT_TRUE(shell.TrayResume);
    EXPECT_FALSE(shell.TrayPause);
    EXPECT_TRUE(shell.TrayStop);
    EXPECT_EQ(border.TimerBorderColor->interval(), 2000);
    EXPECT_TRUE(border.TimerBorderColor->isActive());
    bar.EnterPhase(TToolBarPhase::Stopping);
    EXPECT_TRUE(shell.TrayResume);
    EXPECT_FALSE(shell.TrayStop);
    EXPECT_FALSE(bar.SBtnStop->isEnabled());
    bar.EnterPhase(TToolBarPhase::Ended);
    EXPECT_TRUE(border.isHidden());
    EXPECT_FALSE(shell.TrayResume || shell.TrayPause || shell.TrayStop);
    EXPECT_TRUE(bar.SBtnStart->isEnabled());
    FmRecordBorder = nullptr;
}

// Mouse events as the window system delivers them to the time label.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent e(type, local, local, QPointF(global), button, buttons, mods);
    QApplication::sendEvent(target, &e);
}

TEST(ToolBarWindow, DraggingWithThresholdAndSnap) {
    TFmToolBar bar;
    bar.move(300, 400);
    bar.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (QWidget* handle :
         {static_cast<QWidget*>(bar.LabelTime), static_cast<QWidget*>(bar.PanelBorder)}) {
        bar.move(300, 400);
        const QPoint start(320 + handle->x(), 410);
        SendMouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                    : Qt::ArrowCursor,
                  Qt::SizeAllCursor);
        SendMouse(handle, QEvent::MouseMove, start + QPoint(5, -5), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(bar.pos(), QPoint(300, 400));
        // Shift held, or another button as well: no drag.
        SendMouse(handle, QEvent::MouseMove, start + QPoint(40, 0), Qt::NoButton, Qt::LeftButton,
                  Qt::ShiftModifier);
        SendMouse(handle, QEvent::MouseMove, start + QPoint(40, 0), Qt::NoButton,
                  Qt::LeftButton | Qt::RightButton);
        EXPECT_EQ(bar.pos(), QPoint(300, 400));
        SendMouse(handle, QEvent::MouseMove, start + QPoint(6, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(bar.pos(), QPoint(306, 400));
        SendMouse(handle, QEvent::MouseMove, start + QPoint(-400, -500), Qt::NoButton,
                  Qt::LeftButton);
        EXPECT_EQ(bar.pos(), QPoint(-100, -100));
        SendMouse(handle, QEvent::MouseButtonRelease, start + QPoint(-400, -500), Qt::LeftButton,
                  Qt::NoButton);
        EXPECT_EQ(bar.pos(), screen.topLeft());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

        // Dropped past the bottom-right corner.
        bar.move(300, 400);
        SendMouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        const QPoint far = start + screen.bottomRight() - QPoint(300, 400);
        SendMouse(handle, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
        SendMouse(handle, QEvent::MouseButtonRelease, far, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(bar.pos(), QPoint(screen.right() + 1 - 280, screen.bottom() + 1 - 30));
    }
}

TEST(RecordBorder, RingTwoPixelsWideThatBlinks) {
    TFmRecordBorder border;
    EXPECT_TRUE(border.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(border.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(border.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(border.TimerBorderColor->isActive());
    // Around a 320 x 240 area at (500, 300).
    border.setGeometry(498, 298, 324, 244);
    border.SetWinRect();
    const QRegion mask = border.mask();
    for (const QPoint& p : {QPoint(0, 0), QPoint(1, 1), QPoint(323, 243), QPoint(322, 100),
                            QPoint(100, 242), QPoint(1, 243)})
        EXPECT_TRUE(mask.contains(p)) << p.x() << "," << p.y();
    for (const QPoint& p :
         {QPoint(2, 2), QPoint(321, 241), QPoint(160, 120), QPoint(2, 100), QPoint(324, 0)})
        EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
    // The inside of the ring is exactly the recorded area.
    EXPECT_EQ(QRegion(border.rect()).subtracted(mask),
              QRegion(QRect(500, 300, 320, 240).translated(-border.pos())));

    border.show();
    EXPECT_EQ(border.Color(), TFmRecordBorder::clBlue);
    EXPECT_TRUE(border.TimerBorderColor->isActive());
    EXPECT_EQ(border.TimerBorderColor->interval(), 500);
    QSignalSpy ticks(border.TimerBorderColor, &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_EQ(border.Color(), TFmRecordBorder::clRed);
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_EQ(border.Color(), TFmRecordBorder::clBlue);
    border.hide();
    EXPECT_FALSE(border.TimerBorderColor->isActive());
    border.show(); // every show starts blue
    EXPECT_EQ(border.Color(), TFmRecordBorder::clBlue);
}

// Collects what the completion window asks the desktop to open.
class TDesktopRecorder : public QObject, public IFileManager {
    Q_OBJECT
public:
    QList<QUrl> Opened;
    QStringList Shown;
    void ShowItem(const QString& file, const QString& folder) override {
        Shown.append(file + u'|' + folder);
    }
public Q_SLOTS:
    void Open(const QUrl& url) { Opened.append(url); }
};

class CompletedWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime().OutputFileName = u"/home/user/Videos/Marowen/20240102-030405.67.wmv"_s;
        Options().StoreDir = u"/home/user/Videos/Marowen"_s;
        QDesktopServices::setUrlHandler(u"file"_s, &FDesktop, "Open");
        InstallPlatformFakesForTesting({.FileManager = &FDesktop});
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(u"file"_s);
        InstallPlatformFakesForTesting({});
        Runtime() = TRuntimeValues();
        Options() = TOptions();
    }
    TDesktopRecorder FDesktop;
};

TEST_F(CompletedWindowTest, LayoutAndTexts) {
    TFmMsg msg;
    EXPECT_EQ(msg.size(), QSize(338, 228));
    EXPECT_EQ(msg.windowTitle(), u"Marowen"_s);
    EXPECT_EQ(msg.LabelCompleted->text(), u"The recording is completed. Thank you for your use!"_s);
    EXPECT_EQ(msg.LabelFileName->text(), u"20240102-030405.67.wmv"_s);
    EXPECT_EQ(msg.LabelStoreFolder->text(), u"/home/user/Videos/Marowen"_s);
    EXPECT_TRUE(msg.LabelCompleted->font().bold());
    EXPECT_EQ(msg.LabelCompleted->height(), 48);
    for (QLabel* l :
         {msg.LabelFileName0, msg.LabelFileName, msg.LabelStoreFolder0, msg.LabelStoreFolder})
        EXPECT_EQ(l->height(), 26);
    EXPECT_EQ(msg.LabelFileName->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(msg.BtnPlay->isDefault());
    // Bottom row aligned right, 8 pixels apart, inside the 8-pixel border.
    EXPECT_EQ(msg.BtnCancel->geometry().right(), 338 - 8 - 1);
    EXPECT_EQ(msg.BtnCancel->geometry().bottom(), 228 - 8 - 1);
    EXPECT_EQ(msg.BtnCancel->x() - msg.BtnViewFile->geometry().right() - 1, 8);
    EXPECT_EQ(msg.BtnViewFile->x() - msg.BtnPlay->geometry().right() - 1, 8);
    EXPECT_EQ(msg.BtnPlay->y(), msg.BtnCancel->y());

    ApplyLanguage();
    EXPECT_EQ(msg.windowTitle(), u"Marowen"_s);
    EXPECT_EQ(msg.LabelCompleted->text(), u"录制完成，谢谢您的使用！"_s);
    EXPECT_EQ(msg.LabelFileName0->text(), u"文件名:"_s);
    EXPECT_EQ(msg.LabelStoreFolder0->text(), u"存储文件夹:"_s);
    EXPECT_EQ(msg.BtnPlay->text(), u"播放"_s);
    EXPECT_EQ(msg.BtnViewFile->text(), u"查看文件"_s);
    EXPECT_EQ(msg.BtnCancel->text(), u"取消"_s);
}

TEST_F(CompletedWindowTest, LongFolderShortenedInTheMiddle) {
    const QString folder =
        u"/media/user/Archive/"_s + QString(u"very-long-folder-name/"_s).repeated(8) + u"Marowen"_s;
    Runtime().OutputFileName = folder + u"/clip.mp4"_s;
    TFmMsg msg;
    EXPECT_EQ(msg.StoreFolder(), folder);
    const QString shown = msg.LabelStoreFolder->text();
    EXPECT_NE(shown, folder);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(u"/media"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"Marowen"_s)) << shown.toStdString();
    EXPECT_LE(QFontMetrics(msg.LabelStoreFolder->font()).horizontalAdvance(shown),
              msg.LabelStoreFolder->width());
}

TEST_F(CompletedWindowTest, PlayViewFileAndCancel) {
    TFmMsg msg;
    msg.show();
    msg.BtnPlay->click();
    EXPECT_EQ(FDesktop.Opened, QList<QUrl>{QUrl::fromLocalFile(Runtime().OutputFileName)});
    msg.BtnViewFile->click();
    EXPECT_EQ(FDesktop.Shown, QStringList{Runtime().OutputFileName + u'|' + Options().StoreDir});
    EXPECT_TRUE(msg.isVisible()); // both leave the window open
    msg.BtnCancel->click();
    EXPECT_FALSE(msg.isVisible());
    EXPECT_EQ(msg.result(), QDialog::Rejected);
}

// Counts the stop messages the toolbar receives.
struct TStopCounter : QObject {
    int Stops = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == TFmToolBar::UserMsgEvent)
            ++Stops;
        return false;
    }
};

TEST(CameraPreview, BlackWindowOfItsOwnThatStopsTheRecordingWhenClosed) {
    TFmToolBar bar;
    FmToolBar = &bar;
    TFmCameraPreview preview;
    EXPECT_EQ(preview.size(), QSize(320, 240));
    EXPECT_EQ(preview.minimumSize(), preview.maximumSize());
    EXPECT_EQ(preview.parentWidget(), nullptr); // its own taskbar entry
    EXPECT_TRUE(preview.isWindow());
    const Qt::WindowFlags flags = preview.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(preview.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(preview.grab().toImage().pixelColor(160, 120), QColor(Qt::black));

    // A smaller picture leaves the rest black; a larger one is cut, never scaled.
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::green);
    preview.ShowPicture(small);
    QImage shown = preview.grab().toImage();
    EXPECT_EQ(shown.pixelColor(99, 49), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(100, 49), QColor(Qt::black));
    QImage large(400, 300, QImage::Format_RGB32);
    large.fill(Qt::blue);
    {
        QPainter p(&large);
        p.fillRect(0, 0, 10, 10, Qt::red);
    }
    preview.ShowPicture(large);
    shown = preview.grab().toImage();
    EXPECT_EQ(shown.size(), QSize(320, 240));
    EXPECT_EQ(shown.pixelColor(9, 9), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::blue));
    preview.ClearPicture();
    EXPECT_EQ(preview.grab().toImage().pixelColor(5, 5), QColor(Qt::black));

    TStopCounter counter;
    bar.installEventFilter(&counter);
    preview.show();
    EXPECT_TRUE(preview.close());
    EXPECT_FALSE(preview.isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Stops, 1);
    FmToolBar = nullptr;
}

// The camera steps of the start: a 640 x 480 camera gives a 640 x 480 preview centred on the
// screen, captioned with the product name and black, with the toolbar 8 pixels above it.
TEST(CameraPreview, CameraStepsOfTheStart) {
    Runtime().OutputWidth = 640;
    Runtime().OutputHeight = 480;
    TFmToolBar bar;
    TFmCameraPreview preview;
    FmCameraPreview = &preview;
    QImage old(640, 480, QImage::Format_RGB32);
    old.fill(Qt::white);
    preview.ShowPicture(old); // left from an earlier recording
    preview.setWindowTitle(u"Marowen   00:01:00   3.2MB"_s);

    bar.PrepareCameraPreview();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.size(), QSize(640, 480));
    EXPECT_EQ(preview.minimumSize(), preview.maximumSize());
    const QRect outer = preview.frameGeometry();
    EXPECT_EQ(outer.topLeft(),
              QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
    EXPECT_EQ(bar.pos(), QPoint(outer.left(), outer.top() - 30 - 8));
    EXPECT_EQ(preview.windowTitle(), u"Marowen"_s);
    EXPECT_TRUE(preview.Picture().isNull());
    EXPECT_EQ(preview.grab().toImage().pixelColor(320, 240), QColor(Qt::black));
    FmCameraPreview = nullptr;
    Runtime() = TRuntimeValues();
}

} // namespace

#include "test_tool_bar_widgets.moc"
