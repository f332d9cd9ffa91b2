#pragma once

#include "platform/screen_grabber.h"

#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class TPortalScreenCast;
class TPipeWireScreenStream;

// The screen of a Wayland session through the desktop's screen-cast portal and PipeWire: one
// portal session per instance, opened by StartCapture. Its monitor is the stream at the start
// (0, 0, stream width, stream height); an area is a crop of it. When the stream changes size
// later, grabs read the same part of the new picture, which the caller scales. The cursor is
// in the pictures when the portal can embed it; windows cannot be found or followed
// (WaylandWindowQueries).
// One thread at a time, as IScreenGrabber says; construction is cheap and asks nothing.
class WaylandScreenGrabber : public IScreenGrabber {
public:
    explicit WaylandScreenGrabber(const TScreenGrabberSettings& settings = {});
    ~WaylandScreenGrabber() override;
    WaylandScreenGrabber(const WaylandScreenGrabber&) = delete;
    WaylandScreenGrabber& operator=(const WaylandScreenGrabber&) = delete;

    // The stream's size once the capture runs; before, Qt's primary screen in device pixels
    // when called on the UI thread of a windowing platform; else empty.
    QSize ScreenSize() override;
    TScreenRect PrimaryMonitor() override;
    // The part of the latest picture; black while none has come or outside the picture.
    // False before StartCapture succeeded.
    bool Grab(const TScreenRect& rect, TGrabbedImage& image) override;
    bool UsesSharedMemory() const override { return true; }
    bool GrabCursor(TCursorImage&) override { return false; }
    bool IsScreenCast() const override { return true; }
    bool StartCapture(const TCaptureStart& what, QString& error) override;
    void CancelCapture() override;

    // The state file key of the portal's restore token.
    static constexpr const char* RestoreTokenKey = "ScreenCastRestoreToken";

private:
    QString StoredToken() const;
    void StoreToken(const QString& token) const;

    TScreenGrabberSettings FSettings;
    std::unique_ptr<TPortalScreenCast> FPortal;
    std::unique_ptr<TPipeWireScreenStream> FStream;
    QSize FMonitor; // the stream's size at the start
    std::vector<uint8_t> FBuffer;
};
