/*
 * Captures the screen from a PipeWire stream that the desktop's portal hands out. StartCapture
 * opens the portal session with the stored restore token, connects the stream and settles the size
 * in FMonitor; Grab then copies the wanted part of the latest picture into FBuffer. Rectangles
 * given to Grab refer to FMonitor, even if the stream's pictures change size later. The portal
 * session has to stay open as long as the stream is used.
 */
#include "platform/wayland/wayland_screen_grabber.h"

#include "platform/wayland/pipewire_screen_stream.h"
#include "platform/wayland/portal_screen_cast.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(ScreenCastLog, "marowen.screencast", QtWarningMsg)

// How long the start waits for the stream's size and its first picture. wlroots sends a
// picture only when the screen changes, so a still screen may send none: it starts black.
constexpr int SizeWaitMs = 5000;
// Running out of this time is no error; it only changes the log line.
constexpr int FirstPictureWaitMs = 1000;

} // namespace

WaylandScreenGrabber::WaylandScreenGrabber(const TScreenGrabberSettings& settings)
    : FSettings(settings), FPortal(std::make_unique<TPortalScreenCast>()) {}

WaylandScreenGrabber::~WaylandScreenGrabber() {
    // The stream first: its node goes with the portal session.
    FStream.reset();
    FPortal.reset();
}

QSize WaylandScreenGrabber::ScreenSize() {
    // Once a capture has started, the stream's own size counts. Before that the size comes from
    // Qt's primary screen, which may only be asked on the application's thread.
    if (!FMonitor.isEmpty())
        return FMonitor;
    const QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread() ||
        QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("minimal"))
        return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Qt's geometry is in logical pixels: 1280x720 at a ratio of 1.5 gives 1920x1080.
    return screen->geometry().size() * screen->devicePixelRatio();
}

TScreenRect WaylandScreenGrabber::PrimaryMonitor() {
    const QSize size = ScreenSize();
    // The origin is always 0,0, the corner of the stream. An unknown size gives a width and height
    // of -1, which Grab refuses.
    return {0, 0, size.width(), size.height()};
}

QString WaylandScreenGrabber::StoredToken() const {
    if (FSettings.StateFile.isEmpty())
        return {};
    const QSettings state(FSettings.StateFile, QSettings::IniFormat);
    return state.value(QLatin1String(RestoreTokenKey)).toString();
}

void WaylandScreenGrabber::StoreToken(const QString& token) const {
    if (FSettings.StateFile.isEmpty() || token.isEmpty())
        return;
    QSettings state(FSettings.StateFile, QSettings::IniFormat);
    // The file is written only when the token differs from the stored one.
    if (state.value(QLatin1String(RestoreTokenKey)).toString() != token)
        state.setValue(QLatin1String(RestoreTokenKey), token);
}

bool WaylandScreenGrabber::StartCapture(const TCaptureStart& what, QString& error) {
    if (FStream) {
        error = QStringLiteral("The screen cast is already running");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    TPortalScreenCast::TOptions options;
    options.Window = what.Window;
    options.Cursor = what.Cursor;
    options.RestoreToken = StoredToken();
    if (!FPortal->Open(options, error)) {
        // Each failure below closes the portal and drops the stream, so FStream is set only while
        // a capture runs and a new start can be tried.
        FPortal->Close();
        return false;
    }
    // The desktop may hand out a new token; the latest one is the one that holds.
    StoreToken(FPortal->RestoreToken());
    const qint64 portalMs = timer.elapsed();

    FStream = std::make_unique<TPipeWireScreenStream>();
    if (!FStream->Connect(FPortal->TakePipeWireFd(), FPortal->Node(), error)) {
        FStream.reset();
        FPortal->Close();
        return false;
    }
    FMonitor = FPortal->StreamSize();
    // The portal may leave the size out; the stream then has to tell it.
    if (FMonitor.isEmpty())
        FMonitor = FStream->WaitForSize(SizeWaitMs);
    if (FMonitor.isEmpty()) {
        const QString reason = FStream->Error();
        error = QStringLiteral("The screen cast's stream did not start") +
                (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        FStream.reset();
        FPortal->Close();
        return false;
    }
    const bool pictured = FStream->WaitForPicture(FirstPictureWaitMs);
    qCInfo(ScreenCastLog, "portal %lld ms, first picture %s %lld ms, %dx%d, token %s", portalMs,
           pictured ? "after" : "not yet after", timer.elapsed(), FMonitor.width(),
           FMonitor.height(), options.RestoreToken.isEmpty() ? "none" : "reused");
    return true;
}

// Touches only FPortal, which is made in the constructor and kept until destruction, so the
// pointer stays valid while StartCapture blocks on another thread.
void WaylandScreenGrabber::CancelCapture() {
    FPortal->Cancel();
}

bool WaylandScreenGrabber::Grab(const TScreenRect& rect, TGrabbedImage& image) {
    image = TGrabbedImage();
    if (!FStream || rect.Width <= 0 || rect.Height <= 0)
        return false;
    TScreenRect from = rect;
    const bool read = FStream->ReadLatest([&](const TStreamPicture& picture) {
        // After a size change, the same part of the new picture; the caller scales it.
        from = MapIntoPicture(rect, FMonitor, QSize(picture.Width, picture.Height));
        // Four bytes per pixel; the size_t arithmetic keeps large pictures from overflowing int.
        const size_t rowBytes = size_t(from.Width) * 4;
        FBuffer.resize(rowBytes * size_t(from.Height));
        const TScreenRect inside = ClampCrop(picture, from);
        // The buffer is reused, so parts outside the picture would otherwise show pixels of an
        // earlier grab.
        if (!(inside == from))
            std::memset(FBuffer.data(), 0, FBuffer.size());
        // If from starts at Left -10, Top -5 and inside at 0,0, the copy begins 5 rows and 40
        // bytes into the buffer.
        if (inside.Width > 0)
            CopyStreamPicture(picture, inside,
                              FBuffer.data() + size_t(inside.Top - from.Top) * rowBytes +
                                  size_t(inside.Left - from.Left) * 4,
                              int(rowBytes));
    });
    if (!read) { // nothing sent yet: black
        FBuffer.assign(size_t(from.Width) * size_t(from.Height) * 4, 0);
    }
    // The image borrows FBuffer: its pixels hold only until the next Grab or the grabber's
    // destruction.
    image.Data = FBuffer.data();
    image.Width = from.Width;
    image.Height = from.Height;
    image.BytesPerLine = from.Width * 4;
    return true;
}
