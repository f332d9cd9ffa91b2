// Time to grab and compose one full-screen frame (cursor, image and text watermark) against
// the time ffmpeg's x11grab needs to grab one frame with its cursor and convert it to the same
// 24-bit pixels. Prints our figure, ffmpeg's and their ratio last; a failed grab on either side
// ends it with the error and exit status 1.
#include "engine/capture_geometry.h"
#include "engine/frame_composer.h"
#include "engine/watermark_painter.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "options/watermark_settings.h"
#include "platform/screen_grabber.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {
struct TFrameBuffer {
    std::vector<uint8_t> Bytes;
    TCanvasView Canvas;
    TFrameBuffer(int width, int height) : Bytes(size_t(width) * 3 * height) {
        Canvas = {Bytes.data(), width, height, width * 3};
    }
};

// The watermarks as a user might set them: a 200x60 picture at the top right, a line of text
// at the bottom left.
std::shared_ptr<TWatermarkPainter> Watermarks() {
    {
        auto lock = LockWatermarkFields();
        TOptions& o = Options();
        o.WMark_ImageHorAlign = 2;
        o.WMark_ImageVerAlign = 0;
        o.WMark_ImageHorAlignMargin = 10;
        o.WMark_ImageVerAlignMargin = 10;
        o.WMark_TextHorAlign = 0;
        o.WMark_TextVerAlign = 2;
        o.WMark_TextHorAlignMargin = 10;
        o.WMark_TextVerAlignMargin = 10;
        o.WMark_TextStr = QString::fromUtf8("Marowen 录像 2016-03-15");
        TFontRecord font;
        font.Name = "WenQuanYi Micro Hei";
        font.Height = -28;
        font.Size = 21;
        font.Color = 0x00FFFFFF;
        Runtime().WatermarkFont = font;
        Runtime().TextWatermarkExtent.Reset();
    }
    QImage bitmap(200, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            bitmap.setPixel(x, y, qRgb(x, y * 4, 128));
    return std::make_shared<TWatermarkPainter>(bitmap, true);
}

TCaptureGeometry FullScreen(const char* videoSize) {
    auto grabber = CreateScreenGrabber();
    TCaptureGeometryInput in;
    in.RecordMode = TRecordMode::FullScreen;
    in.VideoSize = videoSize;
    in.ScreenWidth = grabber->ScreenSize().width();
    in.ScreenHeight = grabber->ScreenSize().height();
    return ComputeCaptureGeometry(in);
}

void Compose(benchmark::State& state, const char* videoSize, bool sharedMemory, bool overlays) {
    const TCaptureGeometry g = FullScreen(videoSize);
    TFrameComposer composer(CreateScreenGrabber({sharedMemory}), nullptr, g, overlays);
    if (overlays)
        composer.AddOverlayStep(
            [watermarks = Watermarks()](const TCanvasView& canvas, const TScreenRect& picture) {
                watermarks->Paint(canvas, picture);
            });
    TFrameBuffer frame(g.FrameWidth, g.FrameHeight);
    // The composer paints black where a grab fails: time only a screen that can be grabbed.
    TGrabbedImage probe;
    if (!CreateScreenGrabber({sharedMemory})
             ->Grab({g.CaptureLeft, g.CaptureTop, g.CaptureWidth, g.CaptureHeight}, probe)) {
        state.SkipWithError("the screen cannot be grabbed");
        return;
    }
    for (auto _ : state) {
        composer.ComposeFrame(frame.Canvas);
        benchmark::DoNotOptimize(frame.Bytes.data());
    }
    state.SetLabel(std::to_string(g.CaptureWidth) + "x" + std::to_string(g.CaptureHeight) + " -> " +
                   std::to_string(g.FrameWidth) + "x" + std::to_string(g.FrameHeight));
}

void GrabOnly(benchmark::State& state, bool sharedMemory) {
    auto grabber = CreateScreenGrabber({sharedMemory});
    const QSize screen = grabber->ScreenSize();
    TGrabbedImage image;
    for (auto _ : state) {
        if (!grabber->Grab({0, 0, screen.width(), screen.height()}, image)) {
            state.SkipWithError("the screen cannot be grabbed");
            break;
        }
        benchmark::DoNotOptimize(image.Data);
    }
}

const char* const MainBenchmark = "Compose/FullScreen_CursorWatermarks";

BENCHMARK_CAPTURE(Compose, FullScreen_CursorWatermarks, "Auto", true, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(Compose, FullScreen_PictureOnly, "Auto", true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, ScaledTo720p_CursorWatermarks, "1280*720 (720P)", true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, FullScreen_WithoutSharedMemory, "Auto", false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabOnly, FullScreen, true)->Unit(benchmark::kMillisecond);

// Keeps the console output and remembers each run's real time per iteration in ms.
struct TTimes {
    double Wall = -1; // ms per frame
    double Cpu = -1;
};

class TRecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, TTimes> Milliseconds;
    bool Failed = false;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                Failed = true;
                continue;
            }
            Milliseconds[run.benchmark_name()] = {run.GetAdjustedRealTime(),
                                                  run.GetAdjustedCPUTime()};
        }
    }
};

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall and CPU seconds of ffmpeg grabbing `frames` frames of the whole screen (with the
// cursor) into 24-bit raw video that it throws away; Wall -1 on failure or when its progress
// report does not count that many frames.
TTimes FfmpegSeconds(const QSize& screen, int frames) {
    const QStringList args = {
        "-hide_banner", "-loglevel",
        "error",        "-nostdin",
        "-f",           "x11grab",
        "-draw_mouse",  "1",
        "-framerate",   "1000",
        "-video_size",  QString("%1x%2").arg(screen.width()).arg(screen.height()),
        "-i",           qEnvironmentVariable("DISPLAY"),
        "-frames:v",    QString::number(frames),
        "-pix_fmt",     "bgr24",
        "-f",           "rawvideo",
        "-progress",    "pipe:1",
        "-y",           "/dev/null"};
    QProcess ffmpeg;
    QElapsedTimer timer;
    const double cpuBefore = ChildrenCpuSeconds();
    timer.start();
    ffmpeg.start("ffmpeg", args);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return {};
    }
    const TTimes times{timer.nsecsElapsed() / 1e9, ChildrenCpuSeconds() - cpuBefore};
    // "frame=N" lines, the last one at the end.
    const QByteArray progress = ffmpeg.readAllStandardOutput();
    const qsizetype at = progress.lastIndexOf("frame=");
    const int done = at < 0 ? -1 : progress.mid(at + 6).split('\n').value(0).trimmed().toInt();
    if (done != frames) {
        std::fprintf(stderr, "ffmpeg grabbed %d frames instead of %d\n", done, frames);
        return {};
    }
    return times;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "This benchmark needs an X display (DISPLAY).\n");
        return 1;
    }
    // Painting needs fonts, not a window system connection.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    auto grabber = CreateScreenGrabber();
    if (!grabber) {
        std::fprintf(stderr, "Cannot open the display.\n");
        return 1;
    }
    const QSize screen = grabber->ScreenSize();
    grabber.reset();

    benchmark::Initialize(&argc, argv);
    TRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.Failed)
        return 1;

    // Names carry suffixes such as "/min_time:3.000".
    const auto ours =
        std::find_if(reporter.Milliseconds.begin(), reporter.Milliseconds.end(),
                     [](const auto& entry) { return entry.first.starts_with(MainBenchmark); });
    if (ours == reporter.Milliseconds.end())
        return 0; // filtered out: nothing to compare

    // Start-up cost cancels out in the difference of a short and a long run.
    const int shortRun = 25, longRun = 275;
    const TTimes a = FfmpegSeconds(screen, shortRun);
    const TTimes b = FfmpegSeconds(screen, longRun);
    if (a.Wall < 0 || b.Wall < 0)
        return 1;
    const TTimes ffmpeg{(b.Wall - a.Wall) * 1000 / (longRun - shortRun),
                        (b.Cpu - a.Cpu) * 1000 / (longRun - shortRun)};
    std::printf("\nScreen %dx%d; ms per frame, wall / CPU of the grabbing process\n",
                screen.width(), screen.height());
    std::printf("Marowen grab + compose (cursor, image and text watermark): %.3f / %.3f\n",
                ours->second.Wall, ours->second.Cpu);
    std::printf("ffmpeg x11grab, cursor, conversion to bgr24:               %.3f / %.3f\n",
                ffmpeg.Wall, ffmpeg.Cpu);
    std::printf("Ratio Marowen / ffmpeg (wall): %.2f\n", ours->second.Wall / ffmpeg.Wall);
    return 0;
}
