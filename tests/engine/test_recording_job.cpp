/*
 * Records windows of known colours from the test display and compares the finished file with what
 * was on the screen. The fixture fills a TRecordingRequest, its Record helper starts the job,
 * serves the event loop in half-second steps and stops it, and TJobEvents collects what the job
 * reports meanwhile. Afterwards the tests read the file's streams through Probe and its pixels
 * through TDecodedVideo. Limits on frame counts and colours are loose because timing varies and
 * the codecs lose detail. Request fields have to be set before the start, and file checks come
 * after the stop.
 */
#include "engine/frame_log.h"
#include "engine/recording_job.h"
#include "engine/recording_request.h"
#include "lang/message_texts.h"
#include "lang/public_texts.h"
#include "media/ff_encoder.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "options/watermark.h"
#include "platform/test_windows.h"
#include "support/test_tools.h"

#include <QCursor>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// Recordings of the test display's screen through the whole job: options in, file out,
// checked with ffprobe and with frames that ffmpeg decodes.

namespace {

using TBgr = std::array<int, 3>;

// Blue comes first, as in the decoded bytes, so screen colours and video pixels compare directly.
TBgr Bgr(const QColor& c) {
    return {c.blue(), c.green(), c.red()};
}

// The tolerance holds for each channel separately and is inclusive: with 14, a difference of 14
// passes and 15 fails.
bool Near(const TBgr& a, const TBgr& b, int tolerance) {
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

std::string Text(const TBgr& c) {
    return "bgr(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) +
           ")";
}

// Every frame of the first video stream as 24-bit blue-green-red.
class TDecodedVideo {
public:
    // Decodes the whole stream into memory. Raw video carries no sizes of its own, so width and
    // height must be those of the encoded frame; a wrong width would shift each row against the
    // one before.
    TDecodedVideo(const QString& fileName, int width, int height) : FWidth(width), FHeight(height) {
        RunTool(
            "ffmpeg",
            {"-nostdin", "-v", "error", "-i", fileName, "-f", "rawvideo", "-pix_fmt", "bgr24", "-"},
            &FBytes);
    }
    // A cut-off last frame is dropped by the division, and empty output counts as zero frames.
    // Width and height must not be zero.
    int Frames() const { return int(FBytes.size() / (qsizetype(FWidth) * FHeight * 3)); }
    // Does no range check, so tests assert the frame count before they sample. In a 320 by 240
    // video, frame 2 at (80, 60) starts at byte (2 * 240 + 60) * 320 * 3 + 240 = 518640.
    TBgr At(int frame, int x, int y) const {
        const auto* p = reinterpret_cast<const uint8_t*>(FBytes.constData()) +
                        (int64_t(frame) * FHeight + y) * FWidth * 3 + int64_t(x) * 3;
        return {p[0], p[1], p[2]};
    }

private:
    int FWidth;
    int FHeight;
    QByteArray FBytes;
};

// A plain window in one colour.
class TSolidWindow : public QWidget {
public:
    // Without a frame and without the window manager, the window's own pixels cover exactly the
    // given geometry, which the sampled positions depend on.
    TSolidWindow(const QRect& geometry, const QColor& colour)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          FColour(colour) {
        setGeometry(geometry);
    }
    // Only schedules the repaint: the new colour reaches the screen once the event loop runs, so a
    // test has to wait for it.
    void SetColour(const QColor& colour) {
        FColour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), FColour); }

private:
    QColor FColour;
};

// What a job reported to its owner.
struct TJobEvents {
    // The handlers capture this object, so the job must have stopped reporting before it is
    // destroyed. Each handler takes the mutex, which keeps the records whole whichever thread
    // calls.
    explicit TJobEvents(TRecordingJob& job) {
        job.OnProgress = [this](const TRecordingProgress& p) {
            std::lock_guard lock(Mutex);
            Progress.push_back(p);
        };
        job.OnTerminate = [this](const TTerminateInfo& info) {
            // Final and the counter change under one lock, so a reader who sees the count go up
            // also finds the matching Final.
            std::lock_guard lock(Mutex);
            Final = info;
            ++Terminations;
        };
        job.OnBorderVisible = [this](bool visible) {
            // Repeated requests for the same state collapse into one entry: shown, shown, hidden
            // is stored as true, false.
            std::lock_guard lock(Mutex);
            if (BorderRequests.empty() || BorderRequests.back() != visible)
                BorderRequests.push_back(visible);
        };
        job.OnBorderMove = [this](int left, int top) {
            std::lock_guard lock(Mutex);
            BorderMoves.emplace_back(left, top);
        };
    }
    // Takes the mutex itself and must not be called by a thread that already holds it, since
    // std::mutex is not recursive.
    int TerminationCount() {
        std::lock_guard lock(Mutex);
        return Terminations;
    }

    std::mutex Mutex;
    std::vector<TRecordingProgress> Progress;
    std::vector<bool> BorderRequests; // changes only
    std::vector<std::pair<int, int>> BorderMoves;
    TTerminateInfo Final;
    int Terminations = 0;
};

class RecordingJob : public ::testing::Test {
protected:
    // Runs before each test. PublicTexts is shared by the whole program and one test replaces a
    // text in it, so it starts afresh here. The rate of 10 frames per second is the base for the
    // frame counts the tests expect.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        PublicTexts = TPublicTexts();
        FRequest.StoreDir = FDir.path();
        FRequest.AudioDevice = "None";
        FRequest.FrameRate = 10;
        FProbe = CreateScreenGrabber();
        FWindowProbe = CreateWindowQueries();
        ASSERT_TRUE(FProbe && FWindowProbe);
    }

    // Also writes the path into the request, so it has to be called before the start. The file
    // extension does not choose the format here: tests that need another one set VideoType as
    // well.
    QString OutputFile(const QString& name) {
        FRequest.OutputFileName = FDir.filePath(name);
        return FRequest.OutputFileName;
    }

    void SetArea(const QRect& r) {
        FRequest.Mode = TRecordMode::Area;
        FRequest.Record = {r.left(), r.top(), r.width(), r.height()};
    }

    // Starts, serves events for `seconds` (running `during` after each half second), stops.
    void Record(TRecordingJob& job, TJobEvents& events, double seconds,
                const std::function<void(int halfSecond)>& during = {}) {
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_TRUE(job.Start(FRequest)) << job.LastError().Text.toStdString();
        ASSERT_TRUE(job.Working());
        // Three seconds make six turns, so `during` sees 1 to 6 and a value of 2 means about one
        // second in. The wait runs the event loop, which repaints the test windows and delivers
        // queued reports. The last call comes right before the stop.
        for (int half = 1; half <= int(seconds * 2); ++half) {
            QTest::qWait(500);
            if (during)
                during(half);
        }
        // The job must be over when this returns: the next lines expect it idle with its single
        // final report already delivered, without another wait.
        job.Stop(true);
        EXPECT_FALSE(job.Working());
        EXPECT_EQ(events.TerminationCount(), 1);
        EXPECT_FALSE(events.Final.Exception) << events.Final.ExceptionMsg.toStdString();
    }

    QTemporaryDir FDir = MakeScratchDir();
    std::unique_ptr<IScreenGrabber> FProbe;
    std::unique_ptr<IWindowQueries> FWindowProbe;
    TRecordingRequest FRequest;
};

} // namespace

TEST_F(RecordingJob, AreaRecordingHasTheComputedFrameWithThePictureCentredInBlack) {
    const QRect area(300, 200, 500, 300);
    TQuadrantWindow window(area);
    ASSERT_TRUE(window.ShowAndWait(*FProbe));
    SetArea(area);
    // 5000 MB are 5,242,880,000 bytes, more than the 4,294,967,295 that 32 unsigned bits can hold.
    // The negative time has to come out as 0.
    FRequest.Limits = TRecordLimits::FromOptions(-3, 5000); // no time limit; beyond 32 bits
    const QString file = OutputFile("area.wmv");

    TRecordingJob job;
    TJobEvents events(job);
    Record(job, events, 3);

    // 16:9 grid: 544 by 306, the picture at 22, 3.
    const TCaptureGeometry& g = job.Geometry();
    // 34 units of 16 by 9 make 544 by 306. The spare 44 columns and 6 rows are split evenly, which
    // puts the 500 by 300 picture at 22, 3.
    ASSERT_EQ(g.FrameWidth, 544);
    ASSERT_EQ(g.FrameHeight, 306);
    ASSERT_EQ(g.DrawLeft, 22);
    ASSERT_EQ(g.DrawTop, 3);
    EXPECT_EQ(job.Limits().MaxRecordTime, 0);
    EXPECT_EQ(job.Limits().MaxRecordSize, int64_t(5000) * 1024 * 1024);
    EXPECT_FALSE(job.FrameLogEnabled());
    EXPECT_FALSE(job.FrameLog().has_value());

    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    const QJsonObject video = probe.Stream("video");
    EXPECT_EQ(video.value("codec_name").toString(), "msmpeg4v3");
    EXPECT_EQ(video.value("width").toInt(), 544);
    EXPECT_EQ(video.value("r_frame_rate").toString(), "10/1");
    EXPECT_EQ(video.value("height").toInt(), 306);
    EXPECT_TRUE(probe.Stream("audio").isEmpty()) << "audio \"None\" records no sound";

    TDecodedVideo frames(file, 544, 306);
    // Three seconds at 10 frames per second are about 30 frames; the range leaves room for the
    // start and the stop.
    EXPECT_GE(frames.Frames(), 26);
    EXPECT_LE(frames.Frames(), 33);
    for (const int f : {1, frames.Frames() / 2, frames.Frames() - 1}) {
        // The quadrant centres of the area are at 125 or 375 across and 75 or 225 down, moved by
        // the picture's place in the frame. The corner points stay a few pixels inside, because
        // lossy coding blurs the edge to the black border. The picture covers columns 22 to 521,
        // so 8 and 536 lie in the border.
        const struct {
            int x, y;
            TBgr colour;
        } points[] = {
            {22 + 125, 3 + 75, Bgr(TQuadrantWindow::TopLeft)},
            {22 + 375, 3 + 75, Bgr(TQuadrantWindow::TopRight)},
            {22 + 125, 3 + 225, Bgr(TQuadrantWindow::BottomLeft)},
            {22 + 375, 3 + 225, Bgr(TQuadrantWindow::BottomRight)},
            {22 + 6, 3 + 6, Bgr(TQuadrantWindow::TopLeft)},         // near the drawn corner
            {22 + 493, 3 + 293, Bgr(TQuadrantWindow::BottomRight)}, // and the opposite one
            {8, 150, {0, 0, 0}},                                    // left border
            {536, 150, {0, 0, 0}},                                  // right border
        };
        for (const auto& p : points)
            EXPECT_TRUE(Near(frames.At(f, p.x, p.y), p.colour, 14))
                << "frame " << f << " at " << p.x << "," << p.y << ": "
                << Text(frames.At(f, p.x, p.y));
    }

    // The vectors are read directly from here on, so the test holds the mutex until it ends.
    std::lock_guard lock(events.Mutex);
    EXPECT_EQ(events.BorderRequests, std::vector<bool>{true});
    ASSERT_GE(events.Progress.size(), 4u);
    // Matches texts such as "00:00:02   1.5MB": a time, three spaces, then a size with one decimal
    // and optional commas.
    const QRegularExpression display(R"(^\d\d:\d\d:\d\d   \d[\d,]*\.\dMB$)");
    for (const TRecordingProgress& p : events.Progress) {
        EXPECT_TRUE(display.match(p.Text).hasMatch()) << p.Text.toStdString();
        EXPECT_FALSE(p.LimitReached);
    }
    // The last report comes somewhat before the stop at 3 s, so it may still say two seconds.
    EXPECT_TRUE(events.Progress.back().Text.startsWith("00:00:02") ||
                events.Progress.back().Text.startsWith("00:00:03"))
        << events.Progress.back().Text.toStdString();
}

TEST_F(RecordingJob, WindowModeFollowsTheWindowAndKeepsItsLastPlaceWhenItCloses) {
    // What lies under the window's second place once the window has gone.
    const QColor backdropColour(90, 20, 120);
    // Spans 560 to 999 across and 360 to 679 down, which covers the window's second place, 600 to
    // 919 by 400 to 639, completely.
    TSolidWindow backdrop({560, 360, 440, 320}, backdropColour);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    // Held by pointer so that the callback can destroy the window in the middle of the recording.
    auto window = std::make_unique<TQuadrantWindow>(QRect(100, 100, 320, 240));
    ASSERT_TRUE(window->ShowAndWait(*FProbe));
    // Kept in a variable because the window no longer exists when the geometry is checked.
    const TWindowHandle handle = window->Handle();
    FRequest.Mode = TRecordMode::Window;
    FRequest.RecordWindow = handle;
    const QString file = OutputFile("window.mp4");
    FRequest.VideoType = "MP4";

    FRequest.Capture = TScreenRect{100, 100, 320, 240};
    TRecordingJob job;
    TJobEvents events(job);
    Record(job, events, 3, [&](int half) {
        if (half == 2) {
            EXPECT_TRUE(window->MoveAndWait(*FWindowProbe, {600, 400}));
        }
        if (half == 4)
            window.reset();
    });
    ASSERT_EQ(job.Geometry().FollowWindowHandle, handle);
    ASSERT_EQ(job.Geometry().FrameWidth, 320); // 4:3 already
    ASSERT_EQ(job.Geometry().DrawLeft, 0);

    TDecodedVideo frames(file, 320, 240);
    ASSERT_GE(frames.Frames(), 26);
    // Two opposite quadrant centres are enough to show that the capture sits on the window: at a
    // wrong offset at least one would probably show another colour.
    const auto showsQuadrants = [&](int f) {
        return Near(frames.At(f, 80, 60), Bgr(TQuadrantWindow::TopLeft), 14) &&
               Near(frames.At(f, 240, 180), Bgr(TQuadrantWindow::BottomRight), 14);
    };
    // At 10 frames per second frame 2 is about 0.2 s in, well before the move at 1 s. Frame 16
    // below is at about 1.6 s, between the move and the close.
    EXPECT_TRUE(showsQuadrants(2)) << "first place";
    // Between the move (1 s) and the close (2 s): the window at its new place.
    EXPECT_TRUE(showsQuadrants(16)) << Text(frames.At(16, 80, 60));
    // After the close: the last place of the screen, where the backdrop now shows.
    const int last = frames.Frames() - 1;
    // Points near two corners and in the centre, so a remaining part of the window would be
    // noticed.
    for (const auto& [x, y] : {std::pair{10, 10}, {160, 120}, {310, 230}})
        EXPECT_TRUE(Near(frames.At(last, x, y), Bgr(backdropColour), 14))
            << x << "," << y << ": " << Text(frames.At(last, x, y));

    std::lock_guard lock(events.Mutex);
    // Exactly one move: closing the window must not send the border anywhere. It is placed two
    // pixels outside the window, so 600, 400 becomes 598, 398.
    ASSERT_EQ(events.BorderMoves.size(), 1u);
    EXPECT_EQ(events.BorderMoves[0], std::make_pair(598, 398));
    // Hidden on the first frame, shown by the progress reports in window mode.
    ASSERT_GE(events.BorderRequests.size(), 2u);
    EXPECT_FALSE(events.BorderRequests[0]);
    EXPECT_TRUE(events.BorderRequests[1]);
}

TEST_F(RecordingJob, TextLiesOverTheImageAndTheImageOverTheCursor) {
    const QRect area(400, 300, 640, 480); // 4:3: the frame is the capture, picture at 0, 0
    TQuadrantWindow window(area);
    QPixmap shape(48, 48);
    const QColor magenta(255, 0, 255);
    shape.fill(magenta);
    // With the hot spot at 0, 0 the pointer position is the top left pixel of the shape, and the
    // magenta square extends 48 pixels right and down from there.
    window.setCursor(QCursor(shape, 0, 0));
    ASSERT_TRUE(window.ShowAndWait(*FProbe));
    SetArea(area);
    FRequest.CursorCapture = true;

    QImage stamp(120, 90, QImage::Format_RGB32);
    const QColor red(230, 20, 20);
    stamp.fill(red);
    const QString stampFile = FDir.filePath("stamp.png");
    ASSERT_TRUE(stamp.save(stampFile));
    TWatermarkSettings& o = FRequest.Watermark;
    // Margins of 40 put the 120 by 90 image at columns 40 to 159 and rows 40 to 129. The text gets
    // the same margins, so it falls on the image.
    o.ImageFileName = stampFile;
    o.ImageHorAlignMargin = 40;
    o.ImageVerAlignMargin = 40;
    o.TextStr = "M";
    o.TextHorAlignMargin = 40;
    o.TextVerAlignMargin = 40;
    TFontRecord font;
    font.Name = "DejaVu Sans";
    font.Height = -64;
    font.Size = 48;
    font.Style = TFontRecord::fsBold;
    font.Color = 0x0000C800; // 0x00BBGGRR: green
    o.Font = font;
    const QString file = OutputFile("marks.wmv");

    // The cursor's top-left at frame (130, 100): partly under the image (40..159, 40..129).
    const QPoint pointer = area.topLeft() + QPoint(130, 100);
    // The move is repeated until Qt reports the pointer at the wanted place, because the recording
    // must not start with the cursor elsewhere.
    ASSERT_TRUE(WaitUntil([&] {
        MovePointer(pointer.x(), pointer.y());
        return QCursor::pos() == pointer;
    }));
    TRecordingJob job;
    TJobEvents events(job);
    Record(job, events, 2, [&](int half) {
        // Has to be looked at while the job runs, since the image is gone after the stop.
        if (half == 1) {
            EXPECT_FALSE(job.WatermarkBmp().isNull()) << "the image is loaded for the recording";
        }
    });
    EXPECT_TRUE(job.WatermarkBmp().isNull()) << "freed when the recording ended";

    // Where the text is solidly drawn, from the same drawing on a clear picture.
    QImage reference(640, 480, QImage::Format_ARGB32_Premultiplied);
    // Starting from a transparent picture, the alpha of each pixel tells how fully the text covers
    // it.
    reference.fill(Qt::transparent);
    {
        QPainter p(&reference);
        TTextExtent extent;
        DrawTextWatermark(p, 0, 0, 40, 40, "M", font, QRect(0, 0, 640, 480), extent);
    }
    // Accepts a point only when the 7 by 7 block around it is almost opaque, so the sampled pixel
    // is not blended with the image at a letter's edge. The point must lie at least 3 pixels
    // inside the reference.
    const auto solidText = [&](int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (qAlpha(reference.pixel(x + dx, y + dy)) < 250)
                    return false;
        return true;
    };
    // A negative x means that nothing has been found yet. Both loops test it, so the search ends
    // at the first solid point.
    QPoint textPoint(-1, -1);
    // The search stays five pixels inside the image's rectangle, so the point found tests text
    // over image and not text over the window.
    for (int y = 45; y < 125 && textPoint.x() < 0; ++y)
        for (int x = 45; x < 155 && textPoint.x() < 0; ++x)
            if (solidText(x, y))
                textPoint = {x, y};
    ASSERT_GE(textPoint.x(), 0) << "the text is drawn inside the image";
    const QRect imageRect =
        WatermarkRect(0, 0, 40, 40, 120, 90, QRect(0, 0, 640, 480), QRect(0, 0, 640, 480));
    ASSERT_EQ(imageRect, QRect(40, 40, 120, 90));

    TDecodedVideo frames(file, 640, 480);
    ASSERT_GE(frames.Frames(), 15);
    // A frame close to the end, when the marks and the cursor have long been in place. At least 15
    // frames are asserted above, so the index is valid.
    const int f = frames.Frames() - 2;
    // The cursor covers columns 130 to 177 and rows 100 to 147. Point (145, 115) lies under both
    // marks and must be red, while (170, 115) is right of the image's last column 159 and (145,
    // 140) is below its last row 129, so the cursor shows there.
    const struct {
        const char* what;
        QPoint at;
        TBgr colour;
    } checks[] = {
        {"text over the image", textPoint, Bgr(QColor(0, 200, 0))},
        {"image beside the text", {150, 50}, Bgr(red)},
        {"image over the cursor", {145, 115}, Bgr(red)},
        {"cursor right of the image", {170, 115}, Bgr(magenta)},
        {"cursor below the image", {145, 140}, Bgr(magenta)},
        {"picture outside the marks", {400, 300}, Bgr(TQuadrantWindow::BottomRight)},
    };
    for (const auto& c : checks)
        EXPECT_TRUE(Near(frames.At(f, c.at.x(), c.at.y()), c.colour, 40))
            << c.what << " at " << c.at.x() << "," << c.at.y() << ": "
            << Text(frames.At(f, c.at.x(), c.at.y()));
}

TEST_F(RecordingJob, PausedSpanIsNeitherRecordedNorSkippedAndTheFrameLogShowsTheMarks) {
    // An empty file in the folder that is also the request's StoreDir. With it this test expects
    // the frame log to be on; the area test, which has no such file, expects it off.
    QFile sw(FDir.filePath("0-test.txt"));
    ASSERT_TRUE(sw.open(QIODevice::WriteOnly));
    sw.close();
    const QRect area(200, 200, 320, 240);
    TQuadrantWindow window(area);
    ASSERT_TRUE(window.ShowAndWait(*FProbe));
    SetArea(area);
    FRequest.AudioDevice = "Disble";
    // The classic codec, and H.264, whose encoder could hold frames back across the pause.
    for (const auto& [name, codec] : {std::pair{"pause.wmv", TVideoCodec::Classic},
                                      std::pair{"pause.mp4", TVideoCodec::H264}}) {
        SCOPED_TRACE(name);
        // Takes what follows the first dot, so "pause.mp4" gives "MP4".
        FRequest.VideoType = QString(name).section('.', 1).toUpper();
        FRequest.VideoCodec = codec;
        const QString file = OutputFile(name);

        TRecordingJob job;
        TJobEvents events(job);
        // 1 s recording, 2 s paused, 1 s recording.
        Record(job, events, 4, [&](int half) {
            // The callback runs at the end of each half second: 2 is one second in and 6 is three
            // seconds in, which leaves two more halves to record after the pause.
            if (half == 2) {
                job.Pause();
                EXPECT_TRUE(job.Paused());
                EXPECT_EQ(job.PauseFlag(), 1);
            }
            if (half == 6) {
                job.Resume();
                EXPECT_FALSE(job.Paused());
                EXPECT_EQ(job.PauseFlag(), 0);
            }
        });
        ASSERT_TRUE(job.FrameLogEnabled());

        const TProbe probe = Probe(file);
        // Two of the four seconds are recorded. A file that contained the pause would last about 4
        // s.
        EXPECT_GT(probe.Duration(), 1.5);
        EXPECT_LT(probe.Duration(), 2.7) << "the paused span is not in the file";
        EXPECT_EQ(probe.Stream("video").value("codec_name").toString(),
                  codec == TVideoCodec::H264 ? "h264" : "msmpeg4v3");
        const int frames = CountVideoFrames(file);
        // About 20 frames for two recorded seconds.
        EXPECT_GE(frames, 16);
        EXPECT_LE(frames, 24);

        const std::optional<QByteArray> log = job.FrameLog();
        ASSERT_TRUE(log.has_value());
        // The log has a fixed size of 1,048,575 bytes, with one byte for each frame, indexed by
        // frame number.
        ASSERT_EQ(log->size(), 0xFFFFF);
        EXPECT_EQ(log->at(0), 0);
        EXPECT_EQ(log->at(1), 0) << "frame 1 is never marked";
        int marked = 0, skipped = 0;
        // Marks follow each other without gaps from frame 2 on, so the first zero ends them. A
        // mark of 1 counts as a skipped frame.
        for (int n = 2; n < log->size() && log->at(n) != 0; ++n) {
            ++marked;
            skipped += log->at(n) == 1;
        }
        // Every frame after the first carries its mark; frames are not skipped for the pause.
        EXPECT_GE(marked, frames - 2);
        // With 20 frames in the file, 18 to 20 marks are accepted.
        EXPECT_LE(marked, frames);
        EXPECT_LE(skipped, 1);
        // The text form must have one line for each marked frame.
        EXPECT_EQ(FrameLogLines(*log).size(), marked);
    }
}

TEST_F(RecordingJob, FailedStartsShowTheirCodeAndLeaveNothingBehind) {
    const QString aFile = FDir.filePath("plain-file");
    QFile plain(aFile);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    SetArea({0, 0, 320, 240});

    // Each case names a preparation, the output path and the expected error. Some preparations
    // change the request and others the job, so they have to run after the loop's resets and
    // before the start.
    const struct {
        const char* name;
        std::function<void(TRecordingJob&)> setUp;
        QString output;
        int code;
        QString text; // exact, or the start of the text when `message` is set
        bool message;
    } cases[] = {
        {"libraries lack an encoder",
         [](TRecordingJob& j) { j.Encoder().SetUnavailableForTesting({"msmpeg4"}); },
         FDir.filePath("a.wmv"), 1002, "Error Code:1002. ", true},
        {"named sound input missing",
         [this](TRecordingJob&) { FRequest.AudioDevice = "No Such Microphone"; },
         FDir.filePath("b.wmv"), 1007, "Error Code:1007.", false},
        {"output below a regular file", {}, aFile + "/c.wmv", 1008, "Error Code:1008. ", true},
        {"output in a missing folder",
         {},
         FDir.filePath("missing/d.wmv"),
         1008,
         "Error Code:1008. ",
         true},
        {"camera missing",
         [this](TRecordingJob&) {
             FRequest.Mode = TRecordMode::Camera;
             FRequest.CameraDevice = "No Such Camera";
         },
         FDir.filePath("e.wmv"), 1003, "Error Code:1003. ", true},
        {"the table's own key text",
         [this](TRecordingJob&) {
             PublicTexts.ErrorCode = QStringLiteral(u"错误代码");
             FRequest.AudioDevice = "";
         },
         FDir.filePath("f.wmv"), 1007, QStringLiteral(u"错误代码:1007."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what an earlier case may have changed, such as the camera mode or the replaced
        // text; otherwise a later case could fail for the wrong reason.
        FRequest.Mode = TRecordMode::Area;
        FRequest.AudioDevice = "None";
        PublicTexts = TPublicTexts();
        FRequest.OutputFileName = c.output;
        TRecordingJob job;
        TJobEvents events(job);
        // Cases without a preparation hold an empty std::function, and calling that would throw.
        if (c.setUp)
            c.setUp(job);
        EXPECT_FALSE(job.Start(FRequest));
        const TRecordingError& e = job.LastError();
        EXPECT_EQ(e.Code, c.code);
        if (c.message) {
            EXPECT_TRUE(e.Text.startsWith(c.text)) << e.Text.toStdString();
            EXPECT_FALSE(e.EncoderMessage.isEmpty());
            // The message as the interface shows it (a known one in Chinese).
            EXPECT_EQ(e.Text, c.text + InterfaceMessage(e.EncoderMessage));
        } else {
            EXPECT_EQ(e.Text, c.text);
        }
        EXPECT_FALSE(job.Working());
        // A start that fails must not leave a file at the output path.
        EXPECT_FALSE(QFile::exists(c.output));
        // Gives a report that might wait in the event queue time to arrive, so that the zero below
        // means something.
        QTest::qWait(100);
        EXPECT_EQ(events.TerminationCount(), 0);
    }
}

TEST_F(RecordingJob, StartsAgainAfterAFailedStart) {
    SetArea({0, 0, 320, 240});
    FRequest.AudioDevice = "No Such Microphone";
    FRequest.OutputFileName = FDir.filePath("x.wmv");
    TRecordingJob job;
    TJobEvents events(job);
    ASSERT_FALSE(job.Start(FRequest));
    ASSERT_EQ(job.LastError().Code, 1007);

    FRequest.AudioDevice = "None";
    const QString file = OutputFile("again.flv");
    FRequest.VideoType = "FLV";
    // Uses the same job and events as the failed attempt. Record expects one final report in
    // total, so the failed start must not have added one.
    Record(job, events, 1);
    // The earlier 1007 must be gone after a start that succeeds.
    EXPECT_EQ(job.LastError().Code, 0);
    const TProbe probe = Probe(file);
    EXPECT_EQ(probe.Format.value("format_name").toString(), "flv");
    EXPECT_EQ(probe.Streams.size(), 1) << "one picture input, no sound";
    EXPECT_GE(CountVideoFrames(file), 7);
}

// Only the ringtone maker writes MP3: libraries without its encoder and muxer still record
// the formats that do not use them.
TEST_F(RecordingJob, RecordsWithoutTheMp3Parts) {
    SetArea({0, 0, 320, 240});
    FRequest.AudioDevice = "None";
    for (const char* type : {"WMV", "MP4"}) {
        SCOPED_TRACE(type);
        const QString file = OutputFile(QStringLiteral("nomp3.") + QString(type).toLower());
        FRequest.VideoType = type;
        TRecordingJob job;
        TJobEvents events(job);
        // Has to come before the start. Naming "msmpeg4" in the same call makes a start fail with
        // 1002 in the test of failed starts; these two names must not stop either format.
        job.Encoder().SetUnavailableForTesting({"libmp3lame", "mp3"});
        Record(job, events, 1);
        EXPECT_EQ(job.LastError().Code, 0);
        EXPECT_GE(CountVideoFrames(file), 7);
    }
}

// Asked to, the job grabs the first picture as the start begins, before it opens the file:
// what the screen shows once Start has returned is in the frames after it.
TEST_F(RecordingJob, TheFirstPictureIsTheScreenAtTheStart) {
    const QRect area(200, 200, 320, 240);
    const QColor before(200, 40, 40), after(40, 40, 200);
    TSolidWindow window(area, before);
    window.show();
    // The first grab may happen at once, so the colour has to be on the screen before the start.
    // Point (360, 320) is the centre of the area.
    ASSERT_TRUE(WaitUntil([&] { return ScreenShows(*FProbe, 360, 320, before); }));
    SetArea(area);
    FRequest.FirstPictureAtStart = true;
    const QString file = OutputFile("first.mp4");
    FRequest.VideoType = "MP4";

    TRecordingJob job;
    TJobEvents events(job);
    // Calls the job directly instead of through Record, because the colour has to change right
    // after Start returns, before any half-second wait.
    ASSERT_TRUE(job.Start(FRequest)) << job.LastError().Text.toStdString();
    window.SetColour(after);
    EXPECT_TRUE(WaitUntil([&] { return ScreenShows(*FProbe, 360, 320, after); }));
    // One more second gives about ten frames, so the last one is well past the change.
    QTest::qWait(1000);
    job.Stop(true);
    EXPECT_FALSE(events.Final.Exception) << events.Final.ExceptionMsg.toStdString();

    const TCaptureGeometry& g = job.Geometry();
    TDecodedVideo frames(file, g.FrameWidth, g.FrameHeight);
    // The centre of the drawn picture within the frame, whatever border the geometry adds around
    // it.
    const int x = g.DrawLeft + g.DrawWidth / 2, y = g.DrawTop + g.DrawHeight / 2;
    ASSERT_GE(frames.Frames(), 8);
    // Frame 0 must still show the old colour even though the window changed right after the start.
    EXPECT_TRUE(Near(frames.At(0, x, y), Bgr(before), 14)) << Text(frames.At(0, x, y));
    const int last = frames.Frames() - 1;
    EXPECT_TRUE(Near(frames.At(last, x, y), Bgr(after), 14)) << Text(frames.At(last, x, y));
}

// A start asked for while recording is refused, and the recording goes on grabbing the
// screen: the window closed after it is gone from the last frames.
TEST_F(RecordingJob, AStartWhileRecordingIsRefusedAndTheRecordingGoesOn) {
    const QRect area(300, 200, 400, 300);
    auto window = std::make_unique<TQuadrantWindow>(area);
    ASSERT_TRUE(window->ShowAndWait(*FProbe));
    SetArea(area);
    const QString file = OutputFile("refused.wmv");
    TRecordingJob job;
    TJobEvents events(job);
    // The second start is tried half a second in and must fail with 1005 while the job keeps
    // working. The window closes after 1.5 s, which leaves as much time again for frames without
    // it.
    Record(job, events, 3, [&](int halfSecond) {
        if (halfSecond == 1) {
            EXPECT_FALSE(job.Start(FRequest));
            EXPECT_EQ(job.LastError().Code, 1005);
            EXPECT_TRUE(job.Working());
        } else if (halfSecond == 3) {
            window.reset();
        }
    });
    const TCaptureGeometry g = job.Geometry();
    TDecodedVideo frames(file, g.FrameWidth, g.FrameHeight);
    ASSERT_GE(frames.Frames(), 20);
    // A quarter of the picture's width and height is the centre of the window's top left quadrant.
    const int x = g.DrawLeft + g.DrawWidth / 4, y = g.DrawTop + g.DrawHeight / 4;
    EXPECT_TRUE(Near(frames.At(1, x, y), Bgr(TQuadrantWindow::TopLeft), 14));
    // Whatever lies under the window is unknown here, so the test only asks that its colour has
    // gone. A recording stuck on an old picture would still show it.
    EXPECT_FALSE(Near(frames.At(frames.Frames() - 1, x, y), Bgr(TQuadrantWindow::TopLeft), 14))
        << "the screen is still grabbed";
}

TEST_F(RecordingJob, StopWhilePausedFinishesTheFile) {
    SetArea({0, 0, 320, 240});
    const QString file = OutputFile("paused-stop.wmv");
    TRecordingJob job;
    TJobEvents events(job);
    ASSERT_TRUE(job.Start(FRequest)) << job.LastError().Text.toStdString();
    QTest::qWait(1000);
    job.Pause();
    QTest::qWait(1000);
    // Stops without a Resume before it, so the job has to end from the paused state.
    job.Stop(true);
    EXPECT_FALSE(job.Working());
    EXPECT_EQ(events.TerminationCount(), 1);
    EXPECT_FALSE(events.Final.Exception) << events.Final.ExceptionMsg.toStdString();
    const TProbe probe = Probe(file);
    ASSERT_TRUE(probe.Opened);
    // One second was recorded and one was paused; a file that contained both would last about 2 s.
    EXPECT_GT(probe.Duration(), 0.6);
    EXPECT_LT(probe.Duration(), 1.6) << "nothing of the paused second";
}

// The settings window may change the options record while a recording starts and runs: the
// recording keeps to its request.
TEST_F(RecordingJob, RecordsWhatTheRequestSaidWhileTheOptionsChange) {
    const QRect area(300, 200, 400, 300);
    TQuadrantWindow window(area);
    ASSERT_TRUE(window.ShowAndWait(*FProbe));
    // Options() and Runtime() give access to state shared with other tests, so copies are kept to
    // put back later.
    const TOptions savedOptions = Options();
    const TRuntimeValues savedRuntime = Runtime();
    TOptions& o = Options();
    TRuntimeValues& runtime = Runtime();
    o.RecordMode = 0;
    o.AudioDevices = "None";
    o.VideoType = "WMV";
    o.VideoRate = 10;
    o.VideoSize = "Auto";
    o.StoreDir = FDir.path();
    // Built before the options change: from here on the request is the only source of the wanted
    // values. The area and the file name are then set in it directly.
    TRecordingRequest request = BuildRecordingRequest(TRecordMode::Area, o, runtime);
    request.Record = {area.left(), area.top(), area.width(), area.height()};
    request.OutputFileName = FDir.filePath("asked.wmv");
    EXPECT_EQ(request.Mode, TRecordMode::Area);
    EXPECT_EQ(request.FrameRate, 10);

    // Another window changes everything the recording is made from.
    const auto changeOptions = [&](int round) {
        o.RecordMode = 2;
        o.AudioDevices = "No Such Microphone";
        o.VideoType = "FLV";
        o.VideoRate = 25 - round;
        o.VideoSize = "640*360 (360P)";
        o.StoreDir = FDir.filePath(QString("changed-%1").arg(round));
        runtime.LibAVDir = FDir.filePath(QString("changed-%1").arg(round));
    };
    // Round 0 comes before the start, so Start itself already runs with the changed options.
    changeOptions(0);
    TRecordingJob job;
    TJobEvents events(job);
    ASSERT_TRUE(job.Start(request)) << job.LastError().Text.toStdString();
    for (int half = 1; half <= 4; ++half) {
        QTest::qWait(500);
        changeOptions(half);
    }
    job.Stop(true);
    EXPECT_EQ(events.TerminationCount(), 1);
    // The shared state is put back before the checks of the file, because a failed ASSERT among
    // them leaves the test at once.
    Options() = savedOptions;
    Runtime() = savedRuntime;

    EXPECT_EQ(job.RecordMode(), TRecordMode::Area);
    const TProbe probe = Probe(FDir.filePath("asked.wmv"));
    ASSERT_TRUE(probe.Opened);
    // "asf" is the container of a WMV file; the changed options would have given "flv".
    EXPECT_EQ(probe.Format.value("format_name").toString(), "asf");
    const TCaptureGeometry& g = job.Geometry();
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ((TScreenRect{g.CaptureLeft, g.CaptureTop, g.CaptureWidth, g.CaptureHeight}),
              (TScreenRect{300, 200, 400, 300}));
    const QJsonObject video = probe.Stream("video");
    EXPECT_EQ(video.value("width").toInt(), g.FrameWidth);
    EXPECT_EQ(video.value("height").toInt(), g.FrameHeight);
    EXPECT_TRUE(probe.Stream("audio").isEmpty());
    const int frames = CountVideoFrames(FDir.filePath("asked.wmv"));
    // Two seconds at the changed rates of 21 to 25 would give more than 40 frames, well above the
    // limit.
    EXPECT_GE(frames, 16) << "10 frames per second for 2 s";
    EXPECT_LE(frames, 24);
    TDecodedVideo decoded(FDir.filePath("asked.wmv"), g.FrameWidth, g.FrameHeight);
    ASSERT_GE(decoded.Frames(), 2);
    const int x = g.DrawLeft + g.DrawWidth / 4, y = g.DrawTop + g.DrawHeight / 4;
    EXPECT_TRUE(Near(decoded.At(decoded.Frames() - 1, x, y), Bgr(TQuadrantWindow::TopLeft), 14))
        << "the area, not the screen's corner";
}

// Events come on the owner thread, and those of a recording that has ended stay away while the
// next recording runs: recording A is stopped and ends while its last events wait in the owner
// thread's queue, then B starts before the queue is served.
TEST_F(RecordingJob, EventsOfAnEndedRecordingNeverReachTheOwnerWhileTheNextRuns) {
    SetArea({0, 0, 320, 240});
    TRecordingJob job;
    // These are plain variables without a mutex, because the handlers are expected on the owner
    // thread, the one that runs the test. offThread records whether one ever ran elsewhere and
    // stays set once it is.
    bool inB = false, offThread = false;
    int terminations = 0, terminationsInB = 0, progressInB = 0, staleProgressInB = 0;
    int64_t lastOfA = 0;
    const auto onOwner = [] { return QThread::currentThread() == qApp->thread(); };
    job.OnProgress = [&](const TRecordingProgress& p) {
        offThread |= !onOwner();
        if (!inB) {
            // Each report of A overwrites the one before, so this ends as the last duration the
            // owner saw, in microseconds.
            lastOfA = p.Info.CurrentDuration;
            return;
        }
        // Durations restart with each recording. B runs for about 1 s before the check, so a value
        // above 1.7 s can only come from A, which ran for 2.2 s.
        ++progressInB;
        // A's last report, raised after its stop, says about 2 s.
        if (p.Info.CurrentDuration > 1'700'000)
            ++staleProgressInB;
    };
    job.OnTerminate = [&](const TTerminateInfo&) {
        offThread |= !onOwner();
        ++terminations;
        // Adds 1 only while inB is set, so A's end would be counted here if it came late.
        terminationsInB += inB;
    };
    job.OnBorderVisible = [&](bool) { offThread |= !onOwner(); };

    OutputFile("a.wmv");
    ASSERT_TRUE(job.Start(FRequest)) << job.LastError().Text.toStdString();
    QTest::qWait(2200);
    // Returns without waiting for the end. The loop below then polls for up to 1000 * 10 ms = 10 s
    // and sleeps instead of calling qWait, because qWait would serve the queue and deliver the
    // very events that must still be waiting.
    job.Stop(false);
    // A ends without the owner thread serving its queue.
    for (int i = 0; i < 1000 && job.Working(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(job.Working());
    EXPECT_EQ(terminations, 0) << "A's final report waits in the queue";
    OutputFile("b.wmv");
    // Set before the start, so that an event of A delivered during Start would already count as
    // stale.
    inB = true;
    ASSERT_TRUE(job.Start(FRequest)) << job.LastError().Text.toStdString();
    QTest::qWait(1000); // serves A's queued events, then B's
    EXPECT_EQ(terminationsInB, 0) << "A's end does not reach the owner while B runs";
    EXPECT_EQ(staleProgressInB, 0);
    EXPECT_GE(progressInB, 1);
    // Shows that A's reports did arrive while it ran; otherwise the zero counts above could come
    // from handlers that are not called at all.
    EXPECT_GE(lastOfA, 1'000'000);
    // Posted calls follow the same rule.
    bool posted = false;
    // The call is queued and runs during the wait below, while B is still recording.
    job.Post([&] { posted = true; });
    QTest::qWait(50);
    EXPECT_TRUE(posted);
    job.Stop(true);
    // Two recordings have ended but only one end is reported, as A's was dropped when B started.
    EXPECT_EQ(terminations, 1) << "B's end arrives";
    bool afterEnd = false;
    // Posted after the end, the call must be dropped and not kept for a later recording.
    job.Post([&] { afterEnd = true; });
    QTest::qWait(50);
    EXPECT_FALSE(afterEnd) << "the recording has ended";
    EXPECT_FALSE(offThread);
    // Only A's reports were dropped; its file must still be complete enough to open.
    EXPECT_TRUE(Probe(FDir.filePath("a.wmv")).Opened);
}
