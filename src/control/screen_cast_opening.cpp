#include "control/screen_cast_opening.h"

TScreenCastOpening::TScreenCastOpening(std::unique_ptr<IScreenGrabber> screen,
                                       const TCaptureStart& what, QObject* parent)
    : QObject(parent), FScreen(std::move(screen)) {
    FThread = std::thread([this, what] {
        QString error;
        if (!FScreen->StartCapture(what, error) && error.isEmpty())
            error = QStringLiteral("The screen cannot be read");
        FError = error;
        FDone = true;
        // Dropped by Qt if this object is gone by then.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT Finished(FError); }, Qt::QueuedConnection);
    });
}

TScreenCastOpening::~TScreenCastOpening() {
    Cancel();
    FThread.join();
}

// A finished start is left alone: its screen may be recording.
void TScreenCastOpening::Cancel() {
    if (!FDone && FScreen)
        FScreen->CancelCapture();
}
