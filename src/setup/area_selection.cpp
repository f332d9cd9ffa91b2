/*
 * Turns pointer positions and rectangles into the overlay, the recorded area and the frame's
 * placement. A drag becomes an overlay rectangle, whose four values are then clamped one by one
 * into the dialog's ranges. The captured picture has its own pair of conversions, from view to
 * pixels and back. TFrameDrag holds the only state: Press stores the cursor and the frame's
 * corner, Move measures from those two, and Finish clears the flags.
 */
#include "setup/area_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

QRect FrameRectAround(const QRect& area) {
    return QRect(area.left() - FrameRingWidth, area.top() - FrameRingWidth,
                 area.width() + 2 * FrameRingWidth, area.height() + 2 * FrameRingWidth);
}

QRect AreaInsideFrame(const QRect& frame) {
    return QRect(frame.left() + FrameRingWidth, frame.top() + FrameRingWidth,
                 frame.width() - 2 * FrameRingWidth, frame.height() - 2 * FrameRingWidth);
}

QRect SelectionOverlayRect(const QPoint& start, const QPoint& cursor) {
    int left, width, top, height;
    if (cursor.x() < start.x()) {
        left = cursor.x() - 2;
        // The 4 is 2 pixels for either side: a drag from x 100 back to 60 gives left 58 and width
        // 44.
        width = start.x() - cursor.x() + 4;
    } else {
        left = start.x() - 2;
        width = cursor.x() - start.x() + 4;
    }
    if (cursor.y() < start.y()) {
        top = cursor.y() - 2;
        height = start.y() - cursor.y() + 4;
    } else {
        top = start.y() - 2;
        height = cursor.y() - start.y() + 4;
    }
    return QRect(left, top, width, height);
}

QString SizeReadOut(const QSize& size) {
    return QString::asprintf("%d * %d", size.width(), size.height());
}

QPoint PicturePointFromView(const QPointF& point, const QSizeF& view, const QSize& picture) {
    // Guards the division by the view's length and the clamp below, whose upper bound would be -1
    // for an empty picture.
    if (view.isEmpty() || picture.isEmpty())
        return {};
    const auto axis = [](qreal at, qreal viewLength, int pictureLength) {
        // In a view 1000 wide over a picture 1500 wide, 999.5 gives pixel 1499; the far edge 1000
        // gives 1500, which the clamp brings back to 1499.
        const int pixel = int(std::floor(at * pictureLength / viewLength));
        return std::clamp(pixel, 0, pictureLength - 1);
    };
    return {axis(point.x(), view.width(), picture.width()),
            axis(point.y(), view.height(), picture.height())};
}

QRectF ViewRectFromPicture(const QRect& rect, const QSizeF& view, const QSize& picture) {
    if (picture.isEmpty())
        return {};
    const qreal sx = view.width() / picture.width();
    const qreal sy = view.height() / picture.height();
    return {rect.x() * sx, rect.y() * sy, rect.width() * sx, rect.height() * sy};
}

bool ReleaseEndsSelection(const QPoint& start, const QPoint& release) {
    return release.x() != start.x() && release.y() != start.y();
}

QRect AreaFromSelection(const QRect& overlay) {
    // Position and size are clamped independently: left -2 with width 44 becomes left 0 with width
    // 44, so the right edge moves too.
    return QRect(std::clamp(overlay.left(), AreaPositionMinimum, AreaFieldMaximum),
                 std::clamp(overlay.top(), AreaPositionMinimum, AreaFieldMaximum),
                 std::clamp(overlay.width(), AreaSizeMinimum, AreaFieldMaximum),
                 std::clamp(overlay.height(), AreaSizeMinimum, AreaFieldMaximum));
}

QRect AreaOnScreen(const QRect& area, const QRect& screen) {
    const int width = std::min(area.width(), screen.width());
    const int height = std::min(area.height(), screen.height());
    // The size was cut first, so the upper bound cannot fall below the lower one, which std::clamp
    // requires. On a screen from 0 to 1920, an area 100 wide at 1900 moves to 1820.
    const int left = std::clamp(area.left(), screen.left(), screen.left() + screen.width() - width);
    const int top = std::clamp(area.top(), screen.top(), screen.top() + screen.height() - height);
    return QRect(left, top, width, height);
}

QPoint ClampedFrameTopLeft(const QRect& frame, const QRect& screen) {
    // Relative to the screen's top-left, which a monitor on the right moves away from (0, 0).
    int top = frame.top() - screen.top(), left = frame.left() - screen.left();
    if (top < -FrameRingWidth)
        top = -FrameRingWidth;
    // With a screen 1080 high and a frame 104 high, a top of 980 becomes 978: the area ends on the
    // screen's last row and the ring hangs past it.
    if (top + frame.height() >= screen.height() + FrameRingWidth)
        top = screen.height() - frame.height() + FrameRingWidth;
    if (left < -FrameRingWidth)
        left = -FrameRingWidth;
    if (left + frame.width() >= screen.width() + FrameRingWidth)
        left = screen.width() - frame.width() + FrameRingWidth;
    return QPoint(screen.left() + left, screen.top() + top);
}

bool TFrameDrag::LeftAlone(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    return buttons == Qt::LeftButton &&
           (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

void TFrameDrag::Press(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                       const QPoint& cursor, const QPoint& frameTopLeft) {
    if (!LeftAlone(buttons, modifiers))
        return;
    FPressed = true;
    FOldCurPos = cursor;
    FOldTopLeft = frameTopLeft;
}

std::optional<QPoint> TFrameDrag::Move(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                       const QPoint& cursor) {
    // A second button or a modifier held in mid-drag pauses the frame without ending the drag, so
    // it catches up once that is let go.
    if (!FPressed || !LeftAlone(buttons, modifiers))
        return std::nullopt;
    const QPoint d = cursor - FOldCurPos;
    // Once dragging, the frame keeps following, also back within the threshold.
    if (!FDragging && std::abs(d.x()) <= Threshold && std::abs(d.y()) <= Threshold)
        return std::nullopt;
    FDragging = true;
    // The offset is counted from the press, not from the previous move: a frame at (50, 50), with
    // the cursor gone from (200, 200) to (206, 200), goes to (56, 50).
    return FOldTopLeft + d;
}
