/*
 * Fills the hooks with lambdas that translate the dialogs' outer frame rectangle into the inner
 * area by which the frame is placed. They capture the frame, the selection and the picker by
 * reference, so these have to live as long as the hooks can be called. Window queries are created
 * afresh for each lookup.
 */
#include "setup/area_tool_wiring.h"

#include "platform/window_queries.h"
#include "setup/area_frame.h"
#include "setup/area_selection.h"
#include "setup/area_selection_tool.h"
#include "setup/area_tool_hooks.h"
#include "setup/fm_record_area_tip.h"
#include "setup/fm_record_window_tip.h"
#include "setup/window_picker.h"

#include <QLineEdit>

void ConnectAreaToolHooks(TAreaTools& tools, TAreaFrame& frame, TAreaSelectionTool& selection,
                          TWindowPicker& picker) {
    // The dialogs speak of the frame window's own rectangle; the frame is placed by the area
    // inside its ring.
    tools.PlaceFrame = [&frame](const QRect& outer) { frame.PlaceAround(AreaInsideFrame(outer)); };
    tools.ShowFrame = [&frame] { frame.show(); };
    tools.HideFrame = [&frame] { frame.hide(); };
    tools.MoveFrameTopLeft = [&frame](int left, int top) {
        // The outer corner (98, 48) belongs to the area corner (100, 50).
        frame.MoveAreaTopLeft(left + FrameRingWidth, top + FrameRingWidth);
    };
    tools.ResizeFrame = [&frame](int width, int height) {
        // An outer width of 104 leaves an area 100 wide.
        frame.ResizeArea(width - 2 * FrameRingWidth, height - 2 * FrameRingWidth);
    };
    tools.ShowFrameAroundWindow = [&frame](TWindowHandle window) {
        const std::unique_ptr<IWindowQueries> windows = CreateWindowQueries();
        TScreenRect rect;
        if (!windows || !windows->WindowRect(window, rect))
            return false;
        // The window's rectangle is itself the area, so no ring width is taken off here as
        // PlaceFrame does.
        frame.PlaceAround(QRect(rect.Left, rect.Top, rect.Width, rect.Height));
        frame.show();
        return true;
    };
    tools.FrameIsDragging = [&frame] { return frame.WndIsDrag; };
    tools.SelectArea = [&selection](TFmRecordAreaTip& dialog) {
        // The returned area is not needed: the selection has already passed it to the area fields,
        // if installed.
        selection.RunAreaSelection(&dialog);
    };
    tools.PickWindow = [&picker](TFmRecordWindowTip& dialog) {
        // The picking itself keeps RecordWindowHandle and saves the settings.
        if (const std::optional<TWindowHandle> window = picker.RunWindowPicking(&dialog))
            dialog.LEditWindowHandle->setText(QString::number(*window));
    };
}
