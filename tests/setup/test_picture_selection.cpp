// The area selection where the screen comes from a screen cast (Wayland), on Qt's offscreen
// platform with a stand-in screen cast: the full-screen window paints the cast's picture, a
// drag over it selects in the picture's pixels whatever the window's logical size, and the
// area reaches the fields and the frame; a cancelled selection or a cast that does not open
// changes nothing.
#include "platform/platform_services.h"
#include "setup/area_fields.h"
#include "setup/area_frame.h"
#include "setup/area_selection.h"
#include "setup/area_selection_tool.h"
#include "setup/fm_select_area.h"
#include "setup/picture_selection_window.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A screen cast whose picture is known: four coloured quarters.
class TFakeScreenCast : public IScreenGrabber {
public:
    // A refusal text that is not empty makes the cast fail to open; an empty one lets it open.
    TFakeScreenCast(QImage picture, QString refusal)
        : FPicture(std::move(picture)), FRefusal(std::move(refusal)) {}
    // The size is empty until StartCapture has succeeded, so code that asks for it too early gets
    // no picture size.
    QSize ScreenSize() override { return FOpen ? FPicture.size() : QSize(); }
    TScreenRect PrimaryMonitor() override {
        return {0, 0, ScreenSize().width(), ScreenSize().height()};
    }
    // Accepts the whole monitor and no part of it. The image receives the address of FPicture's
    // own pixels, so they can be read only while this object lives.
    bool Grab(const TScreenRect& rect, TGrabbedImage& image) override {
        if (!FOpen || !(rect == PrimaryMonitor()))
            return false;
        image = {FPicture.constBits(), FPicture.width(), FPicture.height(),
                 int(FPicture.bytesPerLine())};
        return true;
    }
    bool UsesSharedMemory() const override { return true; }
    bool GrabCursor(TCursorImage&) override { return false; }
    bool IsScreenCast() const override { return true; }
    // The error is written on success too, where it is the empty string.
    bool StartCapture(const TCaptureStart&, QString& error) override {
        error = FRefusal;
        FOpen = FRefusal.isEmpty();
        return FOpen;
    }

private:
    QImage FPicture;
    QString FRefusal;
    bool FOpen = false;
};

// In the order top left, top right, bottom left, bottom right, which the centres in the drag test
// follow. Four different colours make a mirrored or shifted picture visible.
const QColor Quarters[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// The right and bottom quarters take the odd pixel: a width of 801 gives 400 on the left and 401
// on the right, so no column stays unpainted.
QImage QuarteredPicture(const QSize& size) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Quarters[0]);
    painter.fillRect(w, 0, size.width() - w, h, Quarters[1]);
    painter.fillRect(0, h, w, size.height() - h, Quarters[2]);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Quarters[3]);
    return picture;
}

// Receives the selected area in place of a dialog's fields. A null rectangle means that no area
// has arrived since the last reset.
struct TFields : IAreaFields {
    void SetAreaTopLeft(int, int) override {}
    void SetArea(const QRect& area) override { Area = area; }
    QRect Area;
};

// The tests hold no pointer to the selection window, so it is looked up among the application's
// top-level widgets. Hidden windows are skipped, and null means that none is on screen.
TPictureSelectionWindow* ShownPictureWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TPictureSelectionWindow*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// Joins the tool to a real frame and overlay, with the fields, the messages and the screen cast
// replaced. Main is declared before Tool, which gets its address, so it is built first and
// destroyed last.
class PictureSelection : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes are answered at once with Ok and their texts kept, so a test never waits
        // for a click.
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            Messages.append(call.Text);
            return QMessageBox::Ok;
        });
        SetAreaFieldsTarget(&Fields);
        Tool.Join(Frame, Overlay);
    }
    void TearDown() override {
        // The target and the sink point into this fixture and have to go before its members do.
        SetAreaFieldsTarget(nullptr);
        SetMessageSinkForTesting({});
        InstallPlatformFakesForTesting({});
    }
    void UseScreenCast(const QSize& pictureSize, const QString& refusal = {}) {
        TPlatformServices fakes;
        // The size and the refusal are captured by value because the factory is called later, when
        // the arguments of UseScreenCast may be gone.
        fakes.ScreenGrabber = [pictureSize, refusal](const TScreenGrabberSettings&) {
            return std::make_unique<TFakeScreenCast>(QuarteredPicture(pictureSize), refusal);
        };
        InstallPlatformFakesForTesting(fakes);
    }
    // Runs the selection; `inside` acts on the shown picture window.
    std::optional<QRect> Select(const std::function<void(TPictureSelectionWindow&)>& inside) {
        bool ran = false;
        // RunAreaSelection returns once the selection has ended, so the user's part has to be
        // played from inside it, on this signal. If no picture window is found, the active window
        // is closed instead, to let the run end rather than hang the test.
        QObject::connect(&Tool, &TAreaSelectionTool::SelectionStarted, &Tool, [&] {
            TPictureSelectionWindow* window = ShownPictureWindow();
            ran = window != nullptr;
            if (window)
                inside(*window);
            else if (QWidget* any = QApplication::activeWindow())
                any->close();
        });
        const std::optional<QRect> area = Tool.RunAreaSelection(&Dialog);
        // The handler refers to locals of this call. Left connected, it would run with dangling
        // references in the next selection.
        QObject::disconnect(&Tool, &TAreaSelectionTool::SelectionStarted, nullptr, nullptr);
        // A refused cast shows no window but leaves a message, and that counts as a proper run
        // too.
        EXPECT_TRUE(ran || Messages.size() > 0) << "no picture window was shown";
        return area;
    }

    QWidget Main;
    QWidget Dialog;
    TAreaSelectionTool Tool{&Main};
    TAreaFrame Frame;
    TFmSelectArea Overlay;
    TFields Fields;
    QStringList Messages;
};

// The window's logical size is the offscreen screen's; the picture is the cast's, larger by
// the desktop's scale. Press and release are in logical units, the area in the picture's.
TEST_F(PictureSelection, DragOverThePictureSelectsInThePicturesPixels) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const struct {
        // Picture pixels for one logical unit: at 1.5 the logical point (100, 50) is the pixel
        // (150, 75).
        double scale;
        QPoint press, release; // logical
        QPoint pressPixel, releasePixel;
    } cases[] = {
        {1.0, {100, 50}, {300, 250}, {100, 50}, {300, 250}},
        {2.0, {100, 50}, {300, 250}, {200, 100}, {600, 500}},
        {1.5, {100, 50}, {300, 250}, {150, 75}, {450, 375}},
        {2.0, {300, 250}, {100, 50}, {600, 500}, {200, 100}}, // dragged up and left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const QSize pictureSize = screen * c.scale;
        UseScreenCast(pictureSize);
        Main.show();
        Dialog.show();
        Fields.Area = {};
        QImage shown, dragging;
        // The window is grabbed twice, before the press and between the move and the release,
        // because the grey selection can be seen only while the button is down.
        const std::optional<QRect> area = Select([&](TPictureSelectionWindow& window) {
            EXPECT_EQ(window.windowState() & Qt::WindowFullScreen, Qt::WindowFullScreen);
            EXPECT_EQ(window.Picture().size(), pictureSize);
            EXPECT_EQ(window.size(), screen);
            shown = window.grab().toImage();
            QTest::mousePress(&window, Qt::LeftButton, {}, c.press);
            QTest::mouseMove(&window, c.release);
            dragging = window.grab().toImage();
            QTest::mouseRelease(&window, Qt::LeftButton, {}, c.release);
        });
        // The dialog and the main window made way and came back.
        EXPECT_TRUE(Main.isVisible());
        EXPECT_TRUE(Dialog.isVisible());
        // The expected area comes from the same helpers applied to pixel positions, so what is
        // tested here is the conversion from logical units, not the helpers' own rounding.
        const QRect expected =
            AreaFromSelection(SelectionOverlayRect(c.pressPixel, c.releasePixel));
        ASSERT_TRUE(area.has_value());
        EXPECT_EQ(*area, expected);
        EXPECT_EQ(Fields.Area, expected);
        EXPECT_TRUE(Frame.isVisible());
        // The size alone is compared, not the frame's position.
        EXPECT_EQ(AreaInsideFrame(Frame.geometry()).size(), expected.size());

        // The picture, stretched over the window: each quarter where it belongs.
        ASSERT_FALSE(shown.isNull());
        const QSize view = shown.deviceIndependentSize().toSize();
        const QPoint centres[4] = {{view.width() / 4, view.height() / 4},
                                   {view.width() * 3 / 4, view.height() / 4},
                                   {view.width() / 4, view.height() * 3 / 4},
                                   {view.width() * 3 / 4, view.height() * 3 / 4}};
        // The centres are logical points while pixelColor counts device pixels, hence the factor.
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(shown.pixelColor(centres[q] * shown.devicePixelRatio()), Quarters[q]) << q;
        // While dragging, the selection is greyed over the picture; outside it is not.
        // A quarter of the way in, clear of the read-out in the middle.
        const QPoint insideDrag = c.press + (c.release - c.press) / 4;
        // For the first drag the point is (100, 50) + (200, 200) / 4 = (150, 100). For the drag up
        // and left the step is negative and gives (250, 200), which is inside as well.
        const QColor greyed = dragging.pixelColor(insideDrag * dragging.devicePixelRatio());
        const QColor plain = shown.pixelColor(insideDrag * shown.devicePixelRatio());
        EXPECT_NE(greyed, plain);
        // The grey is an even mix with 128: a red of 255 becomes about 191 and a red of 0 becomes
        // 64. The tolerance of 2 allows for rounding.
        EXPECT_NEAR(greyed.red(), (plain.red() + 128) / 2, 2);
        // Five units from the bottom right corner, beyond every drag in the table and in the
        // yellow quarter.
        const QPoint outside(view.width() - 5, view.height() - 5);
        EXPECT_EQ(dragging.pixelColor(outside * dragging.devicePixelRatio()), Quarters[3]);
    }
}

// Where the desktop places every window, the frame would not stand around the area: the
// selection fills the fields and shows no frame.
TEST_F(PictureSelection, WhereTheDesktopPlacesWindowsNoFrameIsShown) {
    Frame.SetDesktopPlacesWindows(true);
    UseScreenCast(QGuiApplication::primaryScreen()->geometry().size());
    const std::optional<QRect> area = Select([](TPictureSelectionWindow& window) {
        // No move is sent between press and release, so the position of the release has to be
        // enough to complete the area.
        QTest::mousePress(&window, Qt::LeftButton, {}, {100, 100});
        QTest::mouseRelease(&window, Qt::LeftButton, {}, {200, 200});
    });
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(Fields.Area, *area);
    EXPECT_FALSE(Frame.isVisible());
    // Even a direct call to show must leave the frame hidden, since other code may ask for it
    // later.
    Frame.show();
    EXPECT_FALSE(Frame.isVisible());
}

TEST_F(PictureSelection, CancelledOrRefusedChangesNothing) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QRect before(10, 20, 300, 200);
    // The frame stands around an earlier area before the first case. Each case then checks that it
    // is still visible and has not moved.
    Frame.PlaceAround(before);
    Frame.show();
    const struct {
        const char* what;
        QString refusal;
        std::function<void(TPictureSelectionWindow&)> inside;
        // Whether the user is told: a cancelled selection ends silently, a refused cast with one
        // message.
        bool told;
    } cases[] = {
        {"Escape",
         {},
         [](TPictureSelectionWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); },
         false},
        {"right button",
         {},
         [](TPictureSelectionWindow& w) {
             QTest::mouseClick(&w, Qt::RightButton, {}, {50, 50});
         },
         false},
        {"press and release on one column",
         {},
         [](TPictureSelectionWindow& w) {
             // Both points have x = 50, so the drag has no width, although it is 40 units high,
             // and gives no area. Escape then ends the selection.
             QTest::mousePress(&w, Qt::LeftButton, {}, {50, 50});
             QTest::mouseRelease(&w, Qt::LeftButton, {}, {50, 90});
             QTest::keyClick(&w, Qt::Key_Escape);
         },
         false},
        {"the desktop refused", QStringLiteral("Screen recording was not allowed"),
         [](TPictureSelectionWindow&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseScreenCast(screen, c.refusal);
        Messages.clear();
        Fields.Area = {};
        Main.show();
        const std::optional<QRect> area = Select(c.inside);
        EXPECT_FALSE(area.has_value());
        EXPECT_EQ(Fields.Area, QRect());
        EXPECT_TRUE(Main.isVisible());
        EXPECT_TRUE(Frame.isVisible());
        EXPECT_EQ(AreaInsideFrame(Frame.geometry()), before);
        // A picture window left open would cover the screen and would also be found by the next
        // case.
        EXPECT_EQ(ShownPictureWindow(), nullptr);
        if (c.told) {
            // Stops the test here if there is no message, because the next lines read the first
            // one.
            ASSERT_EQ(Messages.size(), 1);
            EXPECT_TRUE(Messages[0].startsWith(TAreaSelectionTool::ScreenPictureFailedText()));
            // The desktop's own reason has to reach the user along with the fixed opening text.
            EXPECT_TRUE(Messages[0].contains(c.refusal));
        } else {
            EXPECT_TRUE(Messages.isEmpty());
        }
    }
}

} // namespace
