#include "setup/area_tool_wiring.h"

#include "platform/screen_grabber.h"
#include "setup/area_frame.h"
#include "setup/area_selection.h"
#include "setup/area_selection_tool.h"
#include "setup/area_tool_hooks.h"
#include "setup/fm_record_area_tip.h"
#include "setup/fm_record_window_tip.h"
#include "setup/window_picker.h"

#include <QLineEdit>

void ConnectAreaToolHooks(TAreaTools& tools) {
    // The dialogs speak of the frame window's own rectangle; the frame is placed by the area
    // inside its ring.
    tools.PlaceFrame = [](const QRect& frame) {
        if (AreaFrame)
            AreaFrame->PlaceAround(AreaInsideFrame(frame));
    };
    tools.ShowFrame = [] {
        if (AreaFrame)
            AreaFrame->show();
    };
    tools.HideFrame = [] {
        if (AreaFrame)
            AreaFrame->hide();
    };
    tools.MoveFrameTopLeft = [](int left, int top) {
        if (AreaFrame)
            AreaFrame->MoveAreaTopLeft(left + FrameRingWidth, top + FrameRingWidth);
    };
    tools.ResizeFrame = [](int width, int height) {
        if (AreaFrame)
            AreaFrame->ResizeArea(width - 4, height - 4);
    };
    tools.ShowFrameAroundWindow = [](TWindowHandle window) {
        const std::unique_ptr<IScreenGrabber> grabber = CreateScreenGrabber();
        TScreenRect rect;
        if (!AreaFrame || !grabber || !grabber->WindowRect(window, rect))
            return false;
        AreaFrame->PlaceAround(QRect(rect.Left, rect.Top, rect.Width, rect.Height));
        AreaFrame->show();
        return true;
    };
    tools.FrameIsDragging = [] { return AreaFrame && AreaFrame->WndIsDrag; };
    tools.SelectArea = [](TFmRecordAreaTip& dialog) { RunAreaSelection(&dialog); };
    tools.PickWindow = [](TFmRecordWindowTip& dialog) {
        // The picking itself keeps RecordWindowHandle and saves the settings.
        if (const std::optional<TWindowHandle> window = RunWindowPicking(&dialog))
            dialog.LEditWindowHandle->setText(QString::number(*window));
    };
}
