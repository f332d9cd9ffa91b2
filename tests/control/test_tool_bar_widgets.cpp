// The recording windows without a recording: layout, texts, the border's ring, dragging, the
// completion window's buttons and the camera preview.
#include "app/qt_print.h"
#include "control/completion_window.h"
#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "lang/apply_language.h"
#include "platform/platform_services.h"
#include "recording_windows.h"
#include "support/fake_desktop.h"
#include "widgets/message_box.h"

#include <QApplication>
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
    TRecordingWindows w;
    TFmToolBar& bar = w.Bar;
    EXPECT_EQ(bar.size(), QSize(280, 30));
    // Equal minimum and maximum sizes pin the bar at 280 x 30, so a longer time text cannot widen
    // it. The drop positions in the dragging test count on these two numbers.
    EXPECT_EQ(bar.minimumSize(), bar.maximumSize());
    const Qt::WindowFlags flags = bar.windowFlags();
    // The flags, the attribute and the buttons' NoFocus below serve one rule: the bar lies above
    // the recorded program and is not meant to take the keyboard focus from it, neither when it
    // appears nor when it is clicked.
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(bar.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(bar.PanelBorder->geometry(), QRect(0, 0, 280, 30));
    for (QToolButton* b : {bar.SBtnResume, bar.SBtnPause, bar.SBtnStop}) {
        // The bar has not been shown here, so isVisible() would be false for every child.
        // isVisibleTo() asks whether the button would appear together with the bar, and fails for
        // one that is hidden itself.
        EXPECT_TRUE(b->isVisibleTo(&bar));
        EXPECT_EQ(b->size(), QSize(56, 24));
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    // From the left: Resume, Pause, Stop, then the label filling the rest of the row.
    EXPECT_LT(bar.SBtnResume->x(), bar.SBtnPause->x());
    EXPECT_LT(bar.SBtnPause->x(), bar.SBtnStop->x());
    // QRect::right() is the last column inside the rectangle, so right() + 1 is the first free
    // one. Equality means that the label touches Stop with neither a gap nor an overlap.
    EXPECT_EQ(bar.LabelTime->x(), bar.SBtnStop->geometry().right() + 1);
    EXPECT_EQ(bar.LabelTime->text(), u"00:00:00   0.0MB"_s);
    EXPECT_EQ(bar.LabelTime->alignment(), Qt::AlignCenter);
    // Ready at creation.
    EXPECT_TRUE(w.Session.Commands().Start);
    EXPECT_FALSE(bar.SBtnResume->isEnabled());
    EXPECT_FALSE(bar.SBtnPause->isEnabled());
    EXPECT_FALSE(bar.SBtnStop->isEnabled());
    EXPECT_FALSE(bar.KeepOnTopTimer->isActive());
    EXPECT_EQ(bar.KeepOnTopTimer->interval(), 100);
}

TEST(ToolBarWindow, ButtonTextsFromThePublicTexts) {
    TRecordingWindows w;
    TFmToolBar& bar = w.Bar;
    // The windows exist before the language is applied, so this also shows that the texts of a
    // living window are replaced, not only those set while one is being built.
    ApplyLanguage();
    EXPECT_EQ(bar.SBtnPause->text(), u"暂停"_s);
    EXPECT_EQ(bar.SBtnResume->text(), u"继续"_s);
    EXPECT_EQ(bar.SBtnStop->text(), u"停止"_s);
}

// The keep-on-top timer runs exactly while the toolbar is shown.
TEST(ToolBarWindow, KeepOnTopWhileShown) {
    TRecordingWindows w;
    TFmToolBar& bar = w.Bar;
    bar.show();
    EXPECT_TRUE(bar.KeepOnTopTimer->isActive());
    bar.hide();
    EXPECT_FALSE(bar.KeepOnTopTimer->isActive());
}

// With nothing recording, the buttons, the stop request and the preview's close change
// nothing and end nothing.
TEST(ToolBarWindow, CommandsWithoutARecordingAreHarmless) {
    TRecordingWindows w;
    // Both spies must be attached before the first command, since they record only what happens
    // afterwards. The phase spy also catches a change that returns to Ready at once, which the
    // final phase check alone would miss.
    TEndSpy ends(w.Session);
    QSignalSpy phases(&w.Session, &TRecordingSession::PhaseChanged);
    w.Bar.SBtnStop->click();
    w.Bar.SBtnPause->click();
    w.Bar.SBtnResume->click();
    w.Session.Stop();
    w.Session.Pause();
    w.Session.Resume();
    w.Session.TogglePause();
    w.Session.PostStop();
    w.Preview.show();
    w.Preview.close();
    // Runs whatever the posted stop and the closed preview have left in the event queue. Without
    // it the checks below could pass although a delayed stop was still waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Session.Phase(), TRecordingPhase::Ready);
    EXPECT_EQ(phases.count(), 0);
    EXPECT_TRUE(ends.Ends.empty());
}

// The buttons and the border's blink interval follow each phase of the session.
TEST(ToolBarWindow, PhasesReachButtonsAndBorder) {
    TRecordingWindows w;
    TFmToolBar& bar = w.Bar;
    TFmRecordBorder& border = w.Border;
    // Shown before any phase is entered: otherwise the running timer in Paused would not be
    // expected, and the hidden border in Ended would prove nothing.
    border.show();
    // Reads the session's command set afresh at each call, so it fits whatever phase is current;
    // the name only labels a failure. It proves that buttons and session agree, not that the
    // commands themselves are right, hence the explicit values for Paused and Stopping.
    auto expectButtonsShowCommands = [&](const char* phase) {
        const TRecordingCommands& c = w.Session.Commands();
        EXPECT_EQ(bar.SBtnResume->isEnabled(), c.Resume) << phase;
        EXPECT_EQ(bar.SBtnPause->isEnabled(), c.Pause) << phase;
        EXPECT_EQ(bar.SBtnStop->isEnabled(), c.Stop) << phase;
    };

    // Puts the session straight into a phase without a real recording. The test runs no event loop
    // before its expectations, so buttons and border have to be up to date by the time this call
    // returns.
    w.Session.EnterPhaseForTesting(TRecordingPhase::Recording);
    EXPECT_EQ(border.TimerBorderColor->interval(), 500);
    expectButtonsShowCommands("recording");
    w.Session.EnterPhaseForTesting(TRecordingPhase::Paused);
    EXPECT_FALSE(w.Session.Commands().Start);
    EXPECT_TRUE(bar.SBtnResume->isEnabled());
    EXPECT_FALSE(bar.SBtnPause->isEnabled());
    EXPECT_TRUE(bar.SBtnStop->isEnabled());
    // Pausing slows the blinking from 500 to 2000 milliseconds but must not stop it, so the
    // interval and the running timer are checked separately.
    EXPECT_EQ(border.TimerBorderColor->interval(), 2000);
    EXPECT_TRUE(border.TimerBorderColor->isActive());
    w.Session.EnterPhaseForTesting(TRecordingPhase::Stopping);
    // Stop is disabled while a stop is being carried out, so a second click cannot ask for another
    // one. Resume stays enabled, as it was in Paused.
    EXPECT_TRUE(bar.SBtnResume->isEnabled());
    EXPECT_FALSE(bar.SBtnStop->isEnabled());
    w.Session.EnterPhaseForTesting(TRecordingPhase::Ended);
    EXPECT_TRUE(border.isHidden());
    expectButtonsShowCommands("ended");
    EXPECT_TRUE(w.Session.Commands().Start);
}

// Mouse events as the window system delivers them to the time label.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Worked out anew for each event, because the handle moves along with the bar during a drag.
    // The callers therefore give global positions only, which keep their meaning whatever the bar
    // has done in between.
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent e(type, local, local, QPointF(global), button, buttons, mods);
    // sendEvent() delivers directly and returns after the handler has run, so callers can check
    // the bar's position on the next line, and the event may live on the stack.
    QApplication::sendEvent(target, &e);
}

TEST(ToolBarWindow, DraggingWithThresholdAndSnap) {
    TRecordingWindows w;
    TFmToolBar& bar = w.Bar;
    bar.move(300, 400);
    bar.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (QWidget* handle :
         {static_cast<QWidget*>(bar.LabelTime), static_cast<QWidget*>(bar.PanelBorder)}) {
        // Each handle starts from the same place, since the pass before it has left the bar in the
        // bottom-right corner.
        bar.move(300, 400);
        const QPoint start(320 + handle->x(), 410);
        SendMouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // overrideCursor() returns null when no override is set, so the shape is read only when
        // there is one. Without an override the arrow is compared, and the check fails instead of
        // crashing.
        EXPECT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                    : Qt::ArrowCursor,
                  Qt::SizeAllCursor);
        // Five pixels in either direction are still within the threshold and the bar stays; the
        // sixth, tried further down, starts the drag.
        SendMouse(handle, QEvent::MouseMove, start + QPoint(5, -5), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(bar.pos(), QPoint(300, 400));
        // Shift held, or another button as well: no drag.
        SendMouse(handle, QEvent::MouseMove, start + QPoint(40, 0), Qt::NoButton, Qt::LeftButton,
                  Qt::ShiftModifier);
        SendMouse(handle, QEvent::MouseMove, start + QPoint(40, 0), Qt::NoButton,
                  Qt::LeftButton | Qt::RightButton);
        EXPECT_EQ(bar.pos(), QPoint(300, 400));
        // Once past the threshold the bar follows by the whole distance from the press point: 6
        // pixels give 306, not 301. The refused moves before it must not have shifted that
        // starting point.
        SendMouse(handle, QEvent::MouseMove, start + QPoint(6, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(bar.pos(), QPoint(306, 400));
        // While the button is held the bar may leave the screen: 300 - 400 and 400 - 500 give
        // (-100, -100). Only the release brings it back, here to the screen's top-left corner, and
        // removes the drag cursor.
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
        // Moves the pointer by just as much as takes the bar's top-left corner from (300, 400) to
        // the screen's last pixel, so nearly all of the bar hangs outside.
        const QPoint far = start + screen.bottomRight() - QPoint(300, 400);
        SendMouse(handle, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
        SendMouse(handle, QEvent::MouseButtonRelease, far, Qt::LeftButton, Qt::NoButton);
        // The release pulls the bar back until it fits entirely. On a 1920 x 1080 screen at the
        // origin, right() is 1919 and bottom() 1079, which gives (1640, 1050).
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
    // Called after the geometry is set, as the mask has to match the 324 x 244 window: the area
    // plus 2 pixels on each side. The columns 0, 1, 322 and 323 and the rows 0, 1, 242 and 243
    // form the ring.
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
    // Each wait() returns at the next timeout, due after 500 milliseconds; the 2000 are only the
    // limit for a slow machine. One timeout is one change of colour.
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

// Puts a fake file manager in place of the desktop's for each test, so no player or folder window
// opens. googletest builds a new fixture object per test, so the fake's lists and its Fails switch
// start fresh each time.
class CompletedWindowTest : public ::testing::Test {
protected:
    void SetUp() override { InstallPlatformFakesForTesting({.FileManager = &FDesktop}); }
    // The installed pointer refers to a member of this fixture, so it has to be withdrawn before
    // the fixture is destroyed.
    void TearDown() override { InstallPlatformFakesForTesting({}); }
    TFakeDesktop FDesktop;
    QString FFileName = u"/home/user/Videos/Marowen/20240102-030405.67.wmv"_s;
    QString FStoreDir = u"/home/user/Videos/Marowen"_s;
};

TEST_F(CompletedWindowTest, LayoutAndTexts) {
    TCompletionWindow msg(FFileName, FStoreDir);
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
    // right() and bottom() are the last pixels inside, hence the extra 1: with an 8-pixel border
    // in a width of 338, the button ends at column 329. The gaps below subtract 1 for the same
    // reason.
    EXPECT_EQ(msg.BtnCancel->geometry().bottom(), 228 - 8 - 1);
    EXPECT_EQ(msg.BtnCancel->x() - msg.BtnViewFile->geometry().right() - 1, 8);
    EXPECT_EQ(msg.BtnViewFile->x() - msg.BtnPlay->geometry().right() - 1, 8);
    EXPECT_EQ(msg.BtnPlay->y(), msg.BtnCancel->y());

    // Applied to the window that already shows the English texts; the title is the product name
    // and stays the same in both languages.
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
    // The path has 20 + 8 * 22 + 7 = 203 characters, far more than a label in a window 338 pixels
    // wide can show.
    const QString folder =
        u"/media/user/Archive/"_s + QString(u"very-long-folder-name/"_s).repeated(8) + u"Marowen"_s;
    TCompletionWindow msg(folder + u"/clip.mp4"_s, FStoreDir);
    // The folder comes from the file's own path, not from the store folder passed as the second
    // argument, and is kept in full; only the label's text is shortened.
    EXPECT_EQ(msg.StoreFolder(), folder);
    const QString shown = msg.LabelStoreFolder->text();
    EXPECT_NE(shown, folder);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(u"/media"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"Marowen"_s)) << shown.toStdString();
    // Measured with the label's own font, since the same text has another width in a different
    // one.
    EXPECT_LE(QFontMetrics(msg.LabelStoreFolder->font()).horizontalAdvance(shown),
              msg.LabelStoreFolder->width());
}

TEST_F(CompletedWindowTest, PlayViewFileAndCancel) {
    TCompletionWindow msg(FFileName, FStoreDir);
    msg.show();
    msg.BtnPlay->click();
    // Comparing whole lists also proves that one click makes exactly one request.
    EXPECT_EQ(FDesktop.Opened, QList<QUrl>{QUrl::fromLocalFile(FFileName)});
    msg.BtnViewFile->click();
    EXPECT_EQ(FDesktop.Shown, QStringList{FFileName + u'|' + FStoreDir});
    EXPECT_TRUE(msg.isVisible()); // both leave the window open
    msg.BtnCancel->click();
    EXPECT_FALSE(msg.isVisible());
    EXPECT_EQ(msg.result(), QDialog::Rejected);
}

// Without a player or a file manager the user is told, with the file named.
TEST_F(CompletedWindowTest, NothingToOpenWithIsSaid) {
    FDesktop.Fails = true;
    QList<TMessageBoxCall> said;
    // Collects the message boxes instead of leaving them to a user, and answers each with Ok. The
    // order of the clicks decides the indexes below: said[0] belongs to Play, said[1] to View
    // File.
    SetMessageSinkForTesting([&](const TMessageBoxCall& call) {
        said.append(call);
        return QMessageBox::Ok;
    });
    TCompletionWindow msg(FFileName, FStoreDir);
    msg.show();
    msg.BtnPlay->click();
    msg.BtnViewFile->click();
    // Waits with the event loop running, because a message may arrive after click() has returned.
    // ASSERT is needed as the lines below index two entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return said.size() == 2; }, 2000));
    // The sink refers to the local list and must not outlive it.
    SetMessageSinkForTesting({});
    EXPECT_TRUE(said[0].Text.contains(u"播放"_s)) << said[0].Text.toStdString();
    EXPECT_TRUE(said[1].Text.contains(u"文件管理器"_s)) << said[1].Text.toStdString();
    for (const TMessageBoxCall& call : said) {
        EXPECT_TRUE(call.Text.contains(FFileName)) << call.Text.toStdString();
        EXPECT_EQ(call.Icon, QMessageBox::Warning);
    }
    EXPECT_TRUE(msg.isVisible());
}

TEST(CameraPreview, BlackWindowOfItsOwnThatStopsTheRecordingWhenClosed) {
    TRecordingWindows w;
    TFmCameraPreview& preview = w.Preview;
    EXPECT_EQ(preview.size(), QSize(320, 240));
    EXPECT_EQ(preview.minimumSize(), preview.maximumSize());
    EXPECT_EQ(preview.parentWidget(), nullptr); // its own taskbar entry
    EXPECT_TRUE(preview.isWindow());
    const Qt::WindowFlags flags = preview.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Closing the preview must not count as closing the application's last window, which by
    // default makes Qt quit.
    EXPECT_FALSE(preview.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(preview.grab().toImage().pixelColor(160, 120), QColor(Qt::black));

    // A smaller picture leaves the rest black; a larger one is cut, never scaled.
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::green);
    preview.ShowPicture(small);
    QImage shown = preview.grab().toImage();
    // The picture is drawn from the top-left corner, so a 100 x 50 one ends at pixel (99, 49) and
    // the next column is background.
    EXPECT_EQ(shown.pixelColor(99, 49), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(100, 49), QColor(Qt::black));
    QImage large(400, 300, QImage::Format_RGB32);
    large.fill(Qt::blue);
    {
        // The inner block ends the painter before the image is handed to the preview.
        QPainter p(&large);
        p.fillRect(0, 0, 10, 10, Qt::red);
    }
    preview.ShowPicture(large);
    shown = preview.grab().toImage();
    EXPECT_EQ(shown.size(), QSize(320, 240));
    // The red square reaches from 0 to 9 only if nothing is scaled. Shrunk from 400 to 320 pixels
    // it would be 8 wide, and (9, 9) would be blue.
    EXPECT_EQ(shown.pixelColor(9, 9), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::blue));
    preview.ClearPicture();
    EXPECT_EQ(preview.grab().toImage().pixelColor(5, 5), QColor(Qt::black));

    // Closed while recording: the session stops once the close is over.
    w.Session.EnterPhaseForTesting(TRecordingPhase::Recording);
    preview.show();
    EXPECT_TRUE(preview.close());
    EXPECT_FALSE(preview.isVisible());
    // The close only schedules the stop: the phase is unchanged until the event loop runs, so the
    // session is not stopped from inside the window's own close handling.
    EXPECT_EQ(w.Session.Phase(), TRecordingPhase::Recording);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Session.Phase(), TRecordingPhase::Stopping);
}

// The camera steps of the start: a 640 x 480 camera gives a 640 x 480 preview centred on the
// screen, captioned with the product name and black, with the toolbar 8 pixels above it.
TEST(CameraPreview, CameraStepsOfTheStart) {
    TRecordingWindows w;
    TFmToolBar& bar = w.Bar;
    TFmCameraPreview& preview = w.Preview;
    QImage old(640, 480, QImage::Format_RGB32);
    old.fill(Qt::white);
    preview.ShowPicture(old); // left from an earlier recording
    preview.setWindowTitle(u"Marowen   00:01:00   3.2MB"_s);

    TRecordingRequest camera;
    camera.Mode = TRecordMode::Camera;
    camera.OutputSize = QSize(640, 480);
    // Signals are public functions in Qt, so the test can emit this one itself and run just the
    // steps connected to it.
    Q_EMIT w.Session.Starting(camera);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.size(), QSize(640, 480));
    EXPECT_EQ(preview.minimumSize(), preview.maximumSize());
    const QRect outer = preview.frameGeometry();
    // The centring uses the outer frame, title bar included. With no frame margins on a 1920 x
    // 1080 screen this is (640, 300), and the 30-pixel toolbar goes to y = 300 - 30 - 8 = 262.
    EXPECT_EQ(outer.topLeft(),
              QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
    EXPECT_EQ(bar.pos(), QPoint(outer.left(), outer.top() - 30 - 8));
    EXPECT_EQ(preview.windowTitle(), u"Marowen"_s);
    EXPECT_TRUE(preview.Picture().isNull());
    EXPECT_EQ(preview.grab().toImage().pixelColor(320, 240), QColor(Qt::black));
    EXPECT_TRUE(bar.isVisible());
}

} // namespace
