/*
 * Runs the area selection, the area frame and the window picker on a real X display, with xdotool
 * as the user's hand. The fixture joins the tools to recording fields, a temporary settings file
 * and a message sink, so each effect can be read back. Selection and picking block the calling
 * thread until they end, so SelectDriven and PickDriven start a second thread for the pointer when
 * the tool signals that it has begun. Windows made over another connection lie beneath and count
 * the clicks that get through. The expected numbers assume a screen whose last line is 1079.
 */
#include "foreign_window.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "options/settings_store.h"
#include "platform/window_queries.h"
#include "setup/area_fields.h"
#include "setup/area_frame.h"
#include "setup/area_selection_tool.h"
#include "setup/area_tools.h"
#include "setup/fm_select_area.h"
#include "setup/window_picker.h"
#include "widgets/message_box.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Stands in for the area dialog's fields and keeps each write in order, so tests can check both
// the values and how often they were written.
struct TFakeFields : IAreaFields {
    std::vector<QPoint> TopLefts;
    std::vector<QRect> Areas;
    std::vector<bool> DragFlagWhileWritten;
    const TAreaFrame* Frame = nullptr;
    void SetAreaTopLeft(int left, int top) override {
        TopLefts.emplace_back(left, top);
        // The flag is sampled inside the call because it is already cleared again by the time the
        // test can look.
        DragFlagWhileWritten.push_back(Frame && Frame->WndIsDrag);
    }
    void SetArea(const QRect& area) override { Areas.push_back(area); }
};

// Keeps Qt's events going while it waits, as the windows could not move or report otherwise.
// Returns as soon as the condition holds, and false once more than timeoutMs has passed without
// it.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Serves events for a fixed time. Use it before checking that something did not happen, where
// there is no condition for WaitFor to wait on.
void Serve(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

std::string S(int v) {
    return std::to_string(v);
}

// The four tool windows, a stand-in for the area dialog and the main window, the fields.
class AreaTools : public ::testing::Test {
protected:
    void SetUp() override {
        FAreaSelection = std::make_unique<TAreaSelectionTool>(&FMain);
        FAreaFrame = std::make_unique<TAreaFrame>();
        FWindowPicker = std::make_unique<TWindowPicker>(FSettings, *FAreaFrame, &FMain);
        FOverlay = std::make_unique<TFmSelectArea>();
        // The selection tool works with the frame and the overlay, so both must exist before they
        // are joined.
        FAreaSelection->Join(*FAreaFrame, *FOverlay);
        FFields.Frame = FAreaFrame.get();
        SetAreaFieldsTarget(&FFields);
        FMain.setGeometry(1400, 700, 300, 200);
        FDialog.setGeometry(1450, 750, 200, 120);
        FMain.show();
        FDialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FDialog));
        ASSERT_TRUE(FConfig.isValid());
        // Points the program at a file in the temporary directory, which lets tests check by its
        // existence whether a tool has saved.
        Runtime().SettingsFileName = FConfig.filePath(QStringLiteral("Marowen60.ini"));
        // Records the text and answers Ok at once; a real message box would wait for a user.
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            FMessages.push_back(call.Text);
            return QMessageBox::Ok;
        });
        // Parks the pointer in the corner, away from the windows, so each test starts from the
        // same place.
        ASSERT_TRUE(Xdo({"mousemove", "5", "5"}));
    }
    void TearDown() override {
        SetMessageSinkForTesting({});
        // The target is a plain pointer to a member of this fixture and must be cleared before the
        // fixture goes.
        SetAreaFieldsTarget(nullptr);
        FOverlay.reset();
        // The picker was given a reference to the frame, so it goes first.
        FWindowPicker.reset();
        FAreaFrame.reset();
        FAreaSelection.reset();
        // Lets go of the left button in case a test stopped in the middle of a drag; a held button
        // would spoil the next one.
        Xdo({"mouseup", "1"});
    }

    // Runs the area selection while `drive` works the pointer on a thread of its own (started
    // once the pointer is held); checks what the procedure hid meanwhile.
    std::optional<QRect> SelectDriven(const std::function<void()>& drive) {
        std::thread driver;
        FHiddenDuring = false;
        const auto c =
            QObject::connect(FAreaSelection.get(), &TAreaSelectionTool::SelectionStarted, [&] {
                // Visibility is read inside the signal, while the tool is running, since the
                // windows are shown again before the call returns.
                FHiddenDuring =
                    !FDialog.isVisible() && !FMain.isVisible() && !FAreaFrame->isVisible();
                driver = std::thread(drive);
            });
        const auto area = FAreaSelection->RunAreaSelection(&FDialog);
        // The handler refers to local variables, so it must be gone before they are.
        QObject::disconnect(c);
        // If the pointer was refused, the signal did not come and there is no thread to join.
        // Otherwise joining is required, and it also makes what `drive` wrote readable here.
        if (driver.joinable())
            driver.join();
        return area;
    }

    std::optional<TWindowHandle> PickDriven(const std::function<void()>& drive) {
        std::thread driver;
        FHiddenDuring = false;
        const auto c = QObject::connect(FWindowPicker.get(), &TWindowPicker::PickingStarted, [&] {
            FHiddenDuring = !FDialog.isVisible() && !FMain.isVisible();
            driver = std::thread(drive);
        });
        const auto picked = FWindowPicker->RunWindowPicking(&FDialog);
        QObject::disconnect(c);
        if (driver.joinable())
            driver.join();
        return picked;
    }

    // Whether another program can take the pointer now (ours has given it back).
    static bool PointerIsFree() {
        // The trial grab lasts as long as this local object; its destructor gives the pointer
        // back.
        TOtherProgramGrab other;
        return other.Take();
    }

    void ExpectRestored() {
        EXPECT_TRUE(FDialog.isVisible());
        EXPECT_TRUE(FMain.isVisible());
        EXPECT_FALSE(FOverlay->isVisible());
        EXPECT_TRUE(PointerIsFree());
    }

    QWidget FMain;
    QDialog FDialog;
    TFakeFields FFields;
    QTemporaryDir FConfig;
    // Declared after FConfig because its initializer uses the directory's path, and members are
    // built in order of declaration.
    TSettingsStore FSettings{Options(), FConfig.filePath(QStringLiteral("Marowen60.ini"))};
    std::unique_ptr<TAreaSelectionTool> FAreaSelection;
    std::unique_ptr<TAreaFrame> FAreaFrame;
    std::unique_ptr<TWindowPicker> FWindowPicker;
    std::unique_ptr<TFmSelectArea> FOverlay;
    std::vector<QString> FMessages;
    bool FHiddenDuring = false;
};

// The whole drag goes into one xdotool run, by way of the midpoint, so the tool sees movement
// between press and release: from (200, 100) to (300, 150) it passes (250, 125).
std::function<void()> Drag(QPoint from, QPoint to) {
    return [=] {
        Xdo({"mousemove", S(from.x()), S(from.y()), "mousedown", "1", "mousemove",
             S((from.x() + to.x()) / 2), S((from.y() + to.y()) / 2), "mousemove", S(to.x()),
             S(to.y()), "mouseup", "1"});
    };
}

} // namespace

TEST_F(AreaTools, SelectionGivesTheDraggedAreaGrownByTwoAndClicksNothing) {
    TForeignWindow below({150, 60, 400, 300}, 0x3060c0);
    ASSERT_TRUE(below.IsOpen());
    below.Show();

    const struct {
        const char* name;
        std::function<void()> drive;
        QRect area;
        QString readOut;
    } cases[] = {
        {"forward", Drag({200, 100}, {300, 150}), {198, 98, 104, 54}, "104 * 54"},
        {"reverse", Drag({300, 150}, {200, 100}), {198, 98, 104, 54}, "104 * 54"},
        {"release on the start column goes on",
         [] {
             // The first release is at x = 200, the start column, so the selection goes on. The
             // second, at (300, 150), ends it, and the area still counts from the first press at
             // (200, 100).
             Xdo({"mousemove", "200", "100", "mousedown", "1", "mousemove", "200", "150", "mouseup",
                  "1", "sleep", "0.2", "mousemove", "300", "150", "mousedown", "1", "mouseup",
                  "1"});
         },
         {198, 98, 104, 54},
         "104 * 54"},
        {"release on the start row goes on",
         [] {
             Xdo({"mousemove", "200", "100", "mousedown", "1", "mousemove", "260", "100", "mouseup",
                  "1", "sleep", "0.2", "mousemove", "300", "150", "mousedown", "1", "mouseup",
                  "1"});
         },
         {198, 98, 104, 54},
         "104 * 54"},
        {"10 x 10", Drag({200, 100}, {210, 110}), {198, 98, 32, 32}, "14 * 14"},
        {"from the left edge", Drag({0, 100}, {100, 150}), {0, 98, 104, 54}, "104 * 54"},
        {"right button",
         [] {
             Xdo({"mousemove", "200", "100", "mousedown", "3", "mousemove", "300", "150", "mouseup",
                  "3"});
         },
         {198, 98, 104, 54},
         "104 * 54"},
    };
    // The read-out and the area may differ. Dragging 10 by 10 shows "14 * 14", yet the area is
    // raised to the minimum of 32 by 32. A drag from x = 0 gives an overlay from -2, and the area
    // is moved to 0 with its width of 104 kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FFields.Areas.clear();
        const auto area = SelectDriven(c.drive);
        ASSERT_TRUE(area);
        EXPECT_TRUE(FHiddenDuring);
        EXPECT_EQ(*area, c.area);
        EXPECT_EQ(FOverlay->LabelSize->text(), c.readOut);
        ASSERT_EQ(FFields.Areas.size(), 1u);
        EXPECT_EQ(FFields.Areas[0], c.area);
        // The frame lies 2 pixels outside the area on each side: (198, 98, 104, 54) gives (196,
        // 96, 108, 58).
        EXPECT_EQ(FAreaFrame->geometry(), QRect(c.area.adjusted(-2, -2, 2, 2)));
        EXPECT_TRUE(FAreaFrame->isVisible());
        ExpectRestored();
    }
    // The drags ran across this window, so a count of 0 shows that the tool kept their presses and
    // releases to itself.
    EXPECT_EQ(below.ClicksReceived(), 0);
    // The window does count clicks that reach it.
    Xdo({"mousemove", "400", "300", "click", "1"});
    EXPECT_TRUE(WaitFor([&] { return below.ClicksReceived() == 2; }));
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(AreaTools, RestingPointerCostsNoCpuDuringSelection) {
    // Stays -1 if the driving thread did not get as far as measuring, which the check for 0 or
    // more then reports.
    double used = -1;
    const auto area = SelectDriven([&] {
        Xdo({"mousemove", "200", "100", "mousedown", "1", "mousemove", "300", "150"});
        QThread::msleep(300); // the overlay follows
        // Measured after the overlay has settled, with the button still held. Under 0.1 s in 2 s
        // means less than 5 % of one core, which a polling loop without pauses would far exceed.
        const double before = ProcessCpuSeconds();
        QThread::sleep(2);
        used = ProcessCpuSeconds() - before;
        Xdo({"mouseup", "1"});
    });
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, QRect(198, 98, 104, 54));
    EXPECT_GE(used, 0.0);
    EXPECT_LT(used, 0.1);
}

TEST_F(AreaTools, RefusedPointerEndsTheToolUnchangedAndSaysSo) {
    FAreaFrame->PlaceAround({400, 300, 200, 150});
    FAreaFrame->show();
    // An arbitrary handle that a refused pick must leave in place.
    Options().RecordWindowHandle = 1234;
    TOtherProgramGrab menu;
    ASSERT_TRUE(menu.Take());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(FAreaSelection->RunAreaSelection(&FDialog));
    EXPECT_GE(timer.elapsed(), 800); // retried for a while first
    EXPECT_FALSE(FWindowPicker->RunWindowPicking(&FDialog));
    // One message from each of the two tools.
    EXPECT_EQ(FMessages.size(), 2u);
    EXPECT_TRUE(FFields.Areas.empty());
    EXPECT_EQ(Options().RecordWindowHandle, 1234);
    EXPECT_FALSE(QFile::exists(Runtime().SettingsFileName));
    EXPECT_EQ(FAreaFrame->geometry(), QRect(398, 298, 204, 154));
    EXPECT_TRUE(FAreaFrame->isVisible());
    EXPECT_TRUE(FDialog.isVisible());
    EXPECT_TRUE(FMain.isVisible());
    menu.Give();

    // Held only for a moment: the retries get it.
    ASSERT_TRUE(menu.Take());
    // Lets go after 300 ms, well within the 800 ms or more that the tool was seen to keep trying.
    // Until the join, this thread alone uses `menu`.
    std::thread release([&] {
        QThread::msleep(300);
        menu.Give();
    });
    const auto area = SelectDriven(Drag({200, 100}, {300, 150}));
    release.join();
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, QRect(198, 98, 104, 54));
    // Still the two messages from before: a grab that succeeds on a retry is not reported.
    EXPECT_EQ(FMessages.size(), 2u);
    ExpectRestored();
}

TEST_F(AreaTools, FrameDragFollowsTheRulesAndWritesTheFields) {
    const QRect area(400, 300, 200, 150);
    const QRect frame(398, 298, 204, 154);
    // Puts the frame back to the same start before each drag, so the expected positions do not
    // build on one another.
    auto place = [&] {
        FAreaFrame->PlaceAround(area);
        FAreaFrame->show();
        FAreaFrame->raise();
        return WaitFor([&] { return FAreaFrame->isVisible(); });
    };
    ASSERT_TRUE(place());
    Serve(300);

    // The right button, and the left one with Shift, do not drag.
    Xdo({"mousemove", "500", "298", "mousedown", "3", "mousemove", "560", "350", "mouseup", "3"});
    // Gives an unwanted drag time to show itself before the geometry is compared.
    Serve(300);
    EXPECT_EQ(FAreaFrame->geometry(), frame);
    Xdo({"mousemove", "500", "298", "keydown", "shift", "mousedown", "1", "mousemove", "560", "350",
         "mouseup", "1", "keyup", "shift"});
    Serve(300);
    EXPECT_EQ(FAreaFrame->geometry(), frame);
    EXPECT_TRUE(FFields.TopLefts.empty());

    // 5 pixels: no move; 6: the frame jumps to follow the cursor exactly.
    Xdo({"mousemove", "500", "298", "mousedown", "1", "mousemove", "505", "303"});
    Serve(300);
    EXPECT_EQ(FAreaFrame->geometry(), frame);
    EXPECT_FALSE(FAreaFrame->WndIsDrag);
    Xdo({"mousemove", "506", "298"});
    // The frame moves by the full distance from the press, not by the part beyond the threshold:
    // 506 - 500 = 6, so 398 becomes 404.
    EXPECT_TRUE(WaitFor([&] { return FAreaFrame->pos() == QPoint(404, 298); }));
    EXPECT_TRUE(FAreaFrame->WndIsDrag);
    Xdo({"mousemove", "530", "320"});
    EXPECT_TRUE(WaitFor([&] { return FAreaFrame->pos() == QPoint(428, 320); }));
    Xdo({"mouseup", "1"});
    ASSERT_TRUE(WaitFor([&] { return !FFields.TopLefts.empty(); }));
    // The fields get the area's corner, 2 pixels inside the frame's: (428, 320) gives (430, 322).
    EXPECT_EQ(FFields.TopLefts.back(), QPoint(430, 322));
    // The flag is still set while the fields are written and is cleared afterwards, so code
    // reacting to the fields can tell a drop from typed input.
    EXPECT_TRUE(FFields.DragFlagWhileWritten.back());
    EXPECT_FALSE(FAreaFrame->WndIsDrag);
    EXPECT_EQ(FAreaFrame->size(), frame.size());

    // Dropped above the top: the area's top on line 0.
    ASSERT_TRUE(place());
    Xdo({"mousemove", "500", S(frame.bottom()), "mousedown", "1", "mousemove", "500", "200",
         "mousemove", "500", "0", "mouseup", "1"});
    ASSERT_TRUE(WaitFor([&] { return FFields.TopLefts.size() == 2; }));
    EXPECT_EQ(FAreaFrame->pos(), QPoint(398, -2));
    EXPECT_EQ(FFields.TopLefts.back(), QPoint(400, 0));

    // Past the bottom: the area ends on the screen's last line.
    ASSERT_TRUE(place());
    Xdo({"mousemove", "500", "298", "mousedown", "1", "mousemove", "500", "600", "mousemove", "500",
         "1079", "mouseup", "1"});
    // The list keeps growing over the test, so an exact count also shows that each drop writes the
    // fields once.
    ASSERT_TRUE(WaitFor([&] { return FFields.TopLefts.size() == 3; }));
    EXPECT_EQ(FFields.TopLefts.back(), QPoint(400, 1080 - 150));
    EXPECT_EQ(FAreaFrame->Area().bottom(), 1079);
}

TEST_F(AreaTools, PickingTakesTheWindowUnderThePointerNeverOursAndClicksNothing) {
    TForeignWindow target({800, 300, 300, 200}, 0x40a040);
    ASSERT_TRUE(target.IsOpen());
    // Added before Show, which maps the children that exist by then. On the screen it covers (810,
    // 310) to (859, 349).
    const TWindowHandle child = target.AddChild({10, 10, 50, 40}, 0xc04040);
    target.Show();
    // One of the program's own windows over the target (as the toolbar may be).
    QWidget own(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    own.setGeometry(950, 350, 100, 100);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    Serve(200);

    // A click without moving: the window under the pointer when picking began.
    Xdo({"mousemove", "850", "400"});
    // The point (850, 400) is on the target but below its child, so the target itself is expected.
    auto picked = PickDriven([] { Xdo({"mousedown", "1", "mouseup", "1"}); });
    ASSERT_TRUE(picked);
    EXPECT_TRUE(FHiddenDuring);
    EXPECT_EQ(*picked, target.Handle());
    EXPECT_EQ(Options().RecordWindowHandle, target.Handle());
    EXPECT_TRUE(QFile::exists(Runtime().SettingsFileName));
    EXPECT_EQ(FAreaFrame->geometry(), QRect(798, 298, 304, 204));
    EXPECT_TRUE(FAreaFrame->isVisible());
    ExpectRestored();

    // The native child under the pointer at its last movement.
    picked = PickDriven([] {
        // The pointer leaves the target first and comes back over the child, so the result must
        // come from its movement during picking and not from where it began.
        Xdo({"mousemove", "600", "600", "mousemove", "820", "320", "mousedown", "1", "mouseup",
             "1"});
    });
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, child);
    EXPECT_EQ(FAreaFrame->geometry(), QRect(808, 308, 54, 44));

    // Through our own window (and our frame's ring) to the window below.
    picked = PickDriven([] {
        // This point lies on both `own` and the target. The pick leaves the frame around the whole
        // target, which the next case needs.
        Xdo({"mousemove", "1000", "400", "mousedown", "1", "mouseup", "1"});
    });
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, target.Handle());
    EXPECT_NE(*picked, TWindowHandle(own.winId()));
    // Through our frame's ring, beneath which lies the empty desktop: nothing.
    picked = PickDriven([] { Xdo({"mousemove", "799", "400", "click", "1"}); });
    // The frame's left band covers x = 798 and 799, and the target begins at 800. At 799 there is
    // thus just the frame, which is passed over, and the desktop.
    EXPECT_FALSE(picked) << *picked;

    // The empty desktop is no window: a release there picks nothing, even after the pointer
    // passed over the target, and the stored window stays.
    picked = PickDriven([] {
        Xdo({"mousemove", "850", "400", "mousemove", "300", "900", "mousedown", "1", "mouseup",
             "1"});
    });
    EXPECT_FALSE(picked);
    // The handle comes from the pick through `own`; a pick without a result does not overwrite it.
    EXPECT_EQ(Options().RecordWindowHandle, target.Handle());

    // The clicks in this test, even those right over the target or its child, were kept from it.
    EXPECT_EQ(target.ClicksReceived(), 0);
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(AreaTools, PointerOnAWindowManagersFramePicksTheClientInside) {
    // A frame as a reparenting window manager builds it: a title bar and the client (which
    // carries WM_STATE) inside one top-level window.
    TForeignWindow frame({700, 500, 300, 220}, 0x303030);
    ASSERT_TRUE(frame.IsOpen());
    const TWindowHandle title = frame.AddChild({0, 0, 300, 20}, 0x2050a0);
    const TWindowHandle client = frame.AddChild({0, 20, 300, 200}, 0xe0e0e0);
    // The client alone carries the mark. The outer window is not managed, so a real window manager
    // does not put another frame around it.
    frame.SetWmState(client);
    frame.Show();
    Serve(200);
    auto windows = CreateWindowQueries();
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->WindowAtPoint(800, 510), client);
    EXPECT_EQ(windows->WindowAtPoint(800, 600), client);
    EXPECT_NE(client, title);

    // Moved before picking starts, so the click without movement has to use the pointer's position
    // at the start.
    Xdo({"mousemove", "800", "510"});
    const auto picked = PickDriven([] { Xdo({"click", "1"}); });
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, client);
    // Placed around the client at (700, 520, 300, 200) and not around the outer window, so the
    // title bar stays out of the area.
    EXPECT_EQ(FAreaFrame->geometry(), QRect(698, 518, 304, 204));
}
