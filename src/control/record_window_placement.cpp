#include "control/record_window_placement.h"

TRecordPlacement PlaceRecordWindows(TRecordMode mode, const QRect& rect, QSize toolBar,
                                    const QRect& screen) {
    constexpr int ring = RecordBorderRingWidth;
    TRecordPlacement place;
    switch (mode) {
    case TRecordMode::Area:
    case TRecordMode::Window: {
        const int left = mode == TRecordMode::Area ? rect.left() - 4 : rect.left();
        int top = rect.top() - toolBar.height() - 8;
        if (top < screen.top())
            top = rect.top() + rect.height() + 8;
        place.ToolBar = QPoint(left, top);
        place.Border = rect.adjusted(-ring, -ring, ring, ring);
        break;
    }
    case TRecordMode::FullScreen:
        // Out of the recorded picture: below the screen.
        place.ToolBar = QPoint(screen.left(), screen.top() + screen.height() + 100);
        break;
    case TRecordMode::Camera:
        place.ToolBar =
            QPoint(screen.left() + (screen.width() - toolBar.width()) / 2, screen.top());
        break;
    }
    return place;
}
