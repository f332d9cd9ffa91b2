#include "control/record_window_placement.h"

#include <algorithm>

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
        // Where that leaves it off the screen (an area as tall as the screen, a window partly
        // off it), it comes onto the nearest place on it, over the picture if need be: out of
        // reach, only the tray could stop the recording.
        const auto onScreen = [](int at, int length, int first, int span) {
            return std::max(first, std::min(at, first + span - length));
        };
        place.ToolBar = QPoint(onScreen(left, toolBar.width(), screen.left(), screen.width()),
                               onScreen(top, toolBar.height(), screen.top(), screen.height()));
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
