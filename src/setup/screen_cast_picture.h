#pragma once

#include "platform/screen_grabber.h"

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

// The whole screen's picture through `screen`, a screen cast that is not open yet: the cast is
// opened as a recording opens it (the desktop may ask the user; the event loop keeps running
// meanwhile), its latest picture is copied, and the cast ends with `screen`. Nothing, with the
// reason in `error`, when the cast does not open. UI thread only.
std::optional<QImage> CaptureScreenCastPicture(std::unique_ptr<IScreenGrabber> screen,
                                               QString& error);
