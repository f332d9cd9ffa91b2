/*
 * Checks screen grabs, window lookups and cursor grabs against pictures whose colours are known
 * beforehand. Tests of the grab paths make one grabber with shared memory and one without, show a
 * TQuadrantWindow, wait until the grabber itself sees its colours, and then compare single pixels
 * through PixelOf. A grabbed image points at memory that a later grab may reuse, so pixels needed
 * afterwards are copied first. The 16-bit test starts its own X server and points DISPLAY at it,
 * which has to happen before its grabbers are created.
 */
#include "platform/screen_grabber.h"
#include "platform/window_queries.h"
#include "test_windows.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRegion>
#include <QScreen>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {
std::unique_ptr<IScreenGrabber> Grabber(bool sharedMemory) {
    // A null result is handed on for the caller's ASSERT_TRUE: the ASSERT macros return without a
    // value, so they cannot be used in a helper that returns one.
    auto grabber = CreateScreenGrabber({sharedMemory});
    if (grabber) { // the choice must be honoured either way
        EXPECT_EQ(grabber->UsesSharedMemory(), sharedMemory);
    }
    return grabber;
}

// Copies a grab so that a later grab cannot change it.
std::vector<uint8_t> Bytes(const TGrabbedImage& image) {
    // Takes three of the four bytes of each pixel, so the unused fourth byte cannot make two equal
    // pictures differ. Rows are found through BytesPerLine, since a row may be longer than Width *
    // 4.
    std::vector<uint8_t> bytes;
    for (int y = 0; y < image.Height; ++y) {
        const uint8_t* row = image.Data + int64_t(y) * image.BytesPerLine;
        for (int x = 0; x < image.Width; ++x)
            bytes.insert(bytes.end(), row + x * 4, row + x * 4 + 3);
    }
    return bytes;
}
} // namespace

TEST(ScreenGrabber, ScreenSizeIsTheWholeScreen) {
    auto grabber = Grabber(true);
    ASSERT_TRUE(grabber);
    EXPECT_EQ(grabber->ScreenSize(), QGuiApplication::primaryScreen()->geometry().size());
}

TEST(ScreenGrabber, KnownColoursAtKnownPlacesThroughBothPaths) {
    auto shared = Grabber(true);
    auto plain = Grabber(false);
    ASSERT_TRUE(shared && plain);
    // The window spans 400 x 300, so its quadrants meet between columns 199 and 200 and between
    // rows 149 and 150. The first probes sit on both sides of that line, where an offset of one
    // pixel changes the colour.
    TQuadrantWindow window({300, 200, 400, 300});
    ASSERT_TRUE(window.ShowAndWait(*shared));

    // The smaller rectangle maps back to the same meeting point: (49, 29) in a grab from (450,
    // 320) is screen point (499, 349), which is (199, 149) in the window and still top left, while
    // (50, 30) is (200, 150) and already bottom right.
    const struct {
        TScreenRect rect;
        int x, y; // in the grab
        QColor expected;
    } probes[] = {
        {{300, 200, 400, 300}, 0, 0, TQuadrantWindow::TopLeft},
        {{300, 200, 400, 300}, 199, 149, TQuadrantWindow::TopLeft},
        {{300, 200, 400, 300}, 200, 149, TQuadrantWindow::TopRight},
        {{300, 200, 400, 300}, 199, 150, TQuadrantWindow::BottomLeft},
        {{300, 200, 400, 300}, 399, 299, TQuadrantWindow::BottomRight},
        {{450, 320, 100, 60},
         49,
         29,
         TQuadrantWindow::TopLeft}, // another size reuses nothing stale
        {{450, 320, 100, 60}, 50, 30, TQuadrantWindow::BottomRight},
        {{301, 201, 3, 3}, 1, 1, TQuadrantWindow::TopLeft},
    };
    for (IScreenGrabber* grabber : {shared.get(), plain.get()})
        for (const auto& p : probes) {
            TGrabbedImage image;
            ASSERT_TRUE(grabber->Grab(p.rect, image));
            // The size is asserted before the pixel is read because PixelOf does no bounds check.
            ASSERT_EQ(image.Width, p.rect.Width);
            ASSERT_EQ(image.Height, p.rect.Height);
            EXPECT_EQ(PixelOf(image, p.x, p.y), p.expected)
                << grabber->UsesSharedMemory() << " " << p.rect.Left << "," << p.rect.Top << " "
                << p.x << "," << p.y;
        }

    // Both paths give the same pixels, also around the window's edges.
    const TScreenRect around{280, 180, 440, 340};
    // The rectangle reaches 20 pixels past the window on each side, from 280 to 720 across and
    // from 180 to 520 down, so the surroundings have to stay still between the two grabs.
    TGrabbedImage a, b;
    ASSERT_TRUE(shared->Grab(around, a));
    const std::vector<uint8_t> sharedBytes = Bytes(a);
    ASSERT_TRUE(plain->Grab(around, b));
    EXPECT_TRUE(sharedBytes == Bytes(b));

    // Grabs of one size reuse the shared image.
    TGrabbedImage again;
    ASSERT_TRUE(shared->Grab(around, again));
    // The data pointer is compared as an address only; the pixels behind it belong to the latest
    // grab.
    EXPECT_EQ(again.Data, a.Data);
    // Asked again after the grabs, so a grabber that gave up shared memory on the way would fail
    // here.
    EXPECT_TRUE(shared->UsesSharedMemory());
}

TEST(ScreenGrabber, PartsOutsideTheScreenAreBlack) {
    auto shared = Grabber(true);
    auto plain = Grabber(false);
    ASSERT_TRUE(shared && plain);
    const QSize screen = shared->ScreenSize();
    // Fills the bottom-right corner of the screen. Its quadrants meet 100 pixels from the right
    // edge and 75 from the bottom.
    TQuadrantWindow corner({screen.width() - 200, screen.height() - 150, 200, 150});
    ASSERT_TRUE(corner.ShowAndWait(*shared));

    const QColor black(0, 0, 0);
    // A grab from (sx, sy) has 100 columns and 80 rows on the screen. Its pixel (0, 0) is window
    // point (100, 70), top right; (99, 79) is the last pixel of the screen; column 100 and row 80
    // are the first ones outside.
    const int sx = screen.width() - 100, sy = screen.height() - 80;
    const struct {
        TScreenRect rect;
        int x, y;
        QColor expected;
    } probes[] = {
        {{sx, sy, 200, 150}, 0, 0, TQuadrantWindow::TopRight},
        {{sx, sy, 200, 150}, 99, 79, TQuadrantWindow::BottomRight},
        {{sx, sy, 200, 150}, 100, 0, black},
        {{sx, sy, 200, 150}, 0, 80, black},
        {{sx, sy, 200, 150}, 199, 149, black},
        {{-500, -500, 100, 100}, 50, 50, black}, // wholly outside
        {{screen.width(), 0, 10, 10}, 0, 0, black},
        {{sx - 100, sy, 400, 50}, 100, 0, TQuadrantWindow::TopRight}, // wider than what is left
    };
    for (IScreenGrabber* grabber : {shared.get(), plain.get()})
        for (const auto& p : probes) {
            TGrabbedImage image;
            // A rectangle outside the screen is no failure: the grab succeeds and has the full
            // size asked for, even when nothing of it is visible.
            ASSERT_TRUE(grabber->Grab(p.rect, image));
            ASSERT_EQ(image.Width, p.rect.Width);
            EXPECT_EQ(PixelOf(image, p.x, p.y), p.expected)
                << grabber->UsesSharedMemory() << " " << p.rect.Left << "," << p.rect.Top << " "
                << p.x << "," << p.y;
        }
    // Crossing the top-left corner of the screen as well.
    TQuadrantWindow origin({0, 0, 100, 80});
    ASSERT_TRUE(origin.ShowAndWait(*shared));
    for (IScreenGrabber* grabber : {shared.get(), plain.get()}) {
        TGrabbedImage image;
        // The screen's origin lands at (10, 20) in this grab. So (9, 19) is outside both ways,
        // (10, 19) only above, (10, 20) is the first real pixel, and (39, 39) is screen point (29,
        // 19), still in the 50 x 40 top-left quadrant.
        ASSERT_TRUE(grabber->Grab({-10, -20, 40, 40}, image));
        EXPECT_EQ(PixelOf(image, 9, 19), black);
        EXPECT_EQ(PixelOf(image, 10, 19), black);
        EXPECT_EQ(PixelOf(image, 10, 20), TQuadrantWindow::TopLeft);
        EXPECT_EQ(PixelOf(image, 39, 39), TQuadrantWindow::TopLeft);
    }
}

TEST(ScreenGrabber, WindowAtPointLooksThroughOwnOverlays) {
    auto grabber = Grabber(true);
    auto windows = CreateWindowQueries();
    ASSERT_TRUE(grabber && windows);
    TQuadrantWindow base({800, 300, 300, 200});
    ASSERT_TRUE(base.ShowAndWait(*grabber));
    TScreenRect rect;
    ASSERT_TRUE(windows->WindowRect(base.Handle(), rect));
    EXPECT_EQ(rect, (TScreenRect{800, 300, 300, 200}));
    EXPECT_TRUE(windows->IsWindow(base.Handle()));
    EXPECT_EQ(windows->WindowAtPoint(850, 350), base.Handle());

    // A native child: the deepest window is reported.
    QWidget child(&base);
    // Without this attribute Qt draws the child into its parent's native window, and the server
    // would have no deeper window to report.
    child.setAttribute(Qt::WA_NativeWindow);
    child.setGeometry(10, 10, 50, 40);
    child.show();
    ASSERT_TRUE(WaitUntil(
        [&] { return windows->WindowAtPoint(820, 320) == TWindowHandle(child.winId()); }));
    // The child's place comes back in screen coordinates: 800 + 10 and 300 + 10, not its position
    // within the parent.
    ASSERT_TRUE(windows->WindowRect(TWindowHandle(child.winId()), rect));
    EXPECT_EQ(rect, (TScreenRect{810, 310, 50, 40}));

    // An ordinary window on top is found; the same window marked as ours is looked through.
    TQuadrantWindow cover({900, 300, 100, 100});
    ASSERT_TRUE(cover.ShowAndWait(*grabber));
    EXPECT_EQ(windows->WindowAtPoint(950, 350), cover.Handle());
    ASSERT_TRUE(windows->MarkAsOwnOverlay(cover.Handle()));
    // Asked without waiting: once MarkAsOwnOverlay has returned true, the very next lookup must
    // respect the mark.
    EXPECT_EQ(windows->WindowAtPoint(950, 350), base.Handle());

    // A ring-shaped overlay, not marked: its hole shows the window below.
    TQuadrantWindow ring({1000, 350, 120, 100});
    // Leaves a frame 4 pixels wide around a hole of 112 x 92. Point (1001, 400) lies on the left
    // side of the frame, (1050, 400) in the hole with the base window beneath it.
    ring.setMask(QRegion(0, 0, 120, 100).subtracted(QRegion(4, 4, 112, 92)));
    ring.show();
    ring.raise();
    ASSERT_TRUE(WaitUntil([&] { return windows->WindowAtPoint(1001, 400) == ring.Handle(); }));
    EXPECT_EQ(windows->WindowAtPoint(1050, 400), base.Handle());

    // Where there is no window, the root window.
    const TWindowHandle root = windows->WindowAtPoint(1500, 900);
    EXPECT_NE(root, NoWindow);
    EXPECT_EQ(root, windows->DesktopWindow());
    ASSERT_TRUE(windows->WindowRect(root, rect));
    EXPECT_EQ(QSize(rect.Width, rect.Height), grabber->ScreenSize());
}

TEST(ScreenGrabber, GoneWindowIsNoWindow) {
    auto grabber = Grabber(false);
    auto windows = CreateWindowQueries();
    ASSERT_TRUE(grabber && windows);
    auto window = std::make_unique<TQuadrantWindow>(QRect(100, 700, 80, 60));
    ASSERT_TRUE(window->ShowAndWait(*grabber));
    // The handle is kept by value because the window object is gone when it is used again.
    const TWindowHandle handle = window->Handle();
    ASSERT_TRUE(windows->IsWindow(handle));
    window.reset(); // destroys the native window
    // Polled, because the window is destroyed through Qt's connection while the queries may learn
    // of it a little later.
    ASSERT_TRUE(WaitUntil([&] { return !windows->IsWindow(handle); }));
    TScreenRect rect{1, 2, 3, 4};
    EXPECT_FALSE(windows->WindowRect(handle, rect));
    EXPECT_FALSE(windows->MarkAsOwnOverlay(handle));
    // The last handle has its one set bit above the 32 bits of an X id, so cutting it down would
    // quietly turn it into 0.
    for (TWindowHandle bad :
         {TWindowHandle(0), NoWindow, TWindowHandle(0x1fffffff), TWindowHandle(1) << 40}) {
        EXPECT_FALSE(windows->IsWindow(bad)) << bad;
        EXPECT_FALSE(windows->WindowRect(bad, rect)) << bad;
    }
    // The connections still work after the errors.
    EXPECT_NE(windows->WindowAtPoint(5, 5), NoWindow);
    EXPECT_FALSE(grabber->ScreenSize().isEmpty());
    TGrabbedImage image;
    EXPECT_TRUE(grabber->Grab({0, 0, 10, 10}, image));
}

TEST(ScreenGrabber, CursorImageWithHotspotPositionAndPremultipliedAlpha) {
    auto grabber = Grabber(true);
    ASSERT_TRUE(grabber);
    TQuadrantWindow window({1300, 100, 200, 200});
    QImage shape(16, 16, QImage::Format_ARGB32);
    shape.fill(QColor(255, 0, 255));
    shape.setPixelColor(0, 0, QColor(255, 0, 0, 128)); // half-transparent red
    shape.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    // The two hotspot coordinates differ, so swapping them would show.
    window.setCursor(QCursor(QPixmap::fromImage(shape), 3, 5));
    ASSERT_TRUE(window.ShowAndWait(*grabber));

    TCursorImage cursor;
    // Size and position together tell this window's cursor from another one that is still showing.
    // The pointer is moved anew in each round, so a disturbance in between costs one round and not
    // the test.
    const bool ours = WaitUntil([&] {
        MovePointer(1400, 150);
        return grabber->GrabCursor(cursor) && cursor.X == 1400 && cursor.Y == 150 &&
               cursor.Width == 16 && cursor.Height == 16;
    });
    ASSERT_TRUE(ours);
    EXPECT_EQ(cursor.HotspotX, 3);
    EXPECT_EQ(cursor.HotspotY, 5);
    // 16 x 16 pixels, asserted before they are indexed.
    ASSERT_EQ(cursor.Pixels.size(), 256u);
    // Index 136 is pixel (8, 8), row by row. The value reads alpha, red, green, blue from the top
    // byte down: opaque magenta.
    EXPECT_EQ(cursor.Pixels[16 * 8 + 8], 0xffff00ffu);
    EXPECT_EQ(cursor.Pixels[1], 0u);
    // Red 255 at alpha 128 is stored as 255 * 128 / 255 = 128; unscaled it would still read 255.
    // The tolerance of 1 leaves room for rounding.
    const uint32_t half = cursor.Pixels[0];
    EXPECT_NEAR(int(half >> 24), 128, 1);
    EXPECT_NEAR(int((half >> 16) & 0xff), 128, 1); // red scaled by alpha: premultiplied
    EXPECT_EQ(half & 0xffff, 0u);
}

namespace {
// A private 16-bit X server with quadrants of known colours on its root window.
class TSixteenBitServer {
public:
    TSixteenBitServer() {
        // Takes the first number from 300 to 399 that has neither a lock file nor a socket. When
        // all are taken, FDisplay stays empty and no server is started, which the test asserts on.
        for (int n = 300; n < 400 && FDisplay.isEmpty(); ++n)
            if (!QFile::exists(QString("/tmp/.X%1-lock").arg(n)) &&
                !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                FDisplay = QString(":%1").arg(n);
        if (FDisplay.isEmpty())
            return;
        // With -noreset the server does not start afresh when its last client disconnects.
        FServer.start("Xvfb",
                      {FDisplay, "-screen", "0", "320x240x16", "-noreset", "-nolisten", "tcp"});
        // This waits for the process only, not until it accepts connections; the test therefore
        // retries creating its first grabber.
        FServer.waitForStarted();
    }
    ~TSixteenBitServer() {
        FServer.terminate(); // lets it remove its lock file
        // A server that ignores the request for 5 seconds is killed, and the second wait collects
        // it before the QProcess goes away.
        if (!FServer.waitForFinished(5000)) {
            FServer.kill();
            FServer.waitForFinished();
        }
    }
    QString Display() const { return FDisplay; }
    // Hands the picture over through a file. QProcess::execute gives a negative number when the
    // program could not start or crashed, so any ordinary exit code passes and the caller checks
    // the screen itself.
    bool Paint(const QImage& image) {
        const QString file = FDir.filePath("root.png");
        // ImageMagick paints the root window and exits 1 even when it succeeded.
        return image.save(file) &&
               QProcess::execute("display", {"-display", FDisplay, "-window", "root", file}) >= 0;
    }

private:
    QString FDisplay;
    QProcess FServer;
    QTemporaryDir FDir;
};

// Points DISPLAY elsewhere for grabbers created meanwhile.
class TDisplayOverride {
public:
    explicit TDisplayOverride(const QString& display) : FOld(qgetenv("DISPLAY")) {
        qputenv("DISPLAY", display.toUtf8());
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~TDisplayOverride() { qputenv("DISPLAY", FOld); }

private:
    QByteArray FOld;
};
} // namespace

TEST(ScreenGrabber, SixteenBitScreensAreConverted) {
    // Declaration order matters: the grabbers are destroyed first, then DISPLAY is restored, and
    // the server they were connected to ends last.
    TSixteenBitServer server;
    ASSERT_FALSE(server.Display().isEmpty());
    TDisplayOverride override(server.Display());
    std::unique_ptr<IScreenGrabber> shared, plain;
    ASSERT_TRUE(WaitUntil([&] {
        shared = CreateScreenGrabber({true});
        return shared != nullptr;
    }));
    plain = CreateScreenGrabber({false});
    ASSERT_TRUE(plain);
    ASSERT_EQ(shared->ScreenSize(), QSize(320, 240));

    const QColor colours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                               QColor(120, 60, 200)};
    QImage picture(320, 240, QImage::Format_RGB32);
    for (int q = 0; q < 4; ++q)
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                picture.setPixelColor(x + (q % 2) * 160, y + (q / 2) * 120, colours[q]);
    ASSERT_TRUE(server.Paint(picture));
    // Paint cannot tell for sure that it worked, so the first quadrant's colour on the screen is
    // what counts.
    ASSERT_TRUE(WaitUntil([&] { return ScreenShows(*plain, 10, 10, colours[0]); }));

    for (IScreenGrabber* grabber : {shared.get(), plain.get()}) {
        TGrabbedImage image;
        // Column 20 of the grab is screen column 0, and row 0 is screen row 100. So (179, 19) is
        // screen point (159, 119), the last of the first quadrant; (180, 19) is in the second,
        // (20, 20) in the third and (339, 39) at the right edge of the fourth.
        ASSERT_TRUE(grabber->Grab({-20, 100, 360, 40}, image));
        EXPECT_EQ(PixelOf(image, 0, 0), QColor(0, 0, 0)); // left of the screen
        // The exact comparison needs the largest 5-bit value, 31, to become 255; a bare shift by
        // three bits would give 248.
        EXPECT_EQ(PixelOf(image, 20, 0), colours[0]);
        EXPECT_EQ(PixelOf(image, 179, 19), colours[0]);
        EXPECT_EQ(PixelOf(image, 180, 19), colours[1]);
        EXPECT_EQ(PixelOf(image, 20, 20), colours[2]);
        const QColor mixed = PixelOf(image, 339, 39);
        // 5 and 6 bits per channel: close to the painted colour, full range kept.
        EXPECT_NEAR(mixed.red(), 120, 8);
        // One step of 6 bits is about 4 of 255, one step of 5 bits about 8, hence the different
        // tolerances.
        EXPECT_NEAR(mixed.green(), 60, 4);
        EXPECT_NEAR(mixed.blue(), 200, 8);
        EXPECT_EQ(PixelOf(image, 340, 39), QColor(0, 0, 0)); // right of the screen
    }
}
