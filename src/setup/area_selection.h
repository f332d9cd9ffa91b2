#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <Qt>
#include <optional>

// Geometry of the area tools, in screen pixels. Pure functions; any thread.

// Width of the frame's ring, which lies just outside the area.
inline constexpr int FrameRingWidth = 2;

// The frame's outer rectangle around an area or window rectangle: 2 pixels larger on every
// side.
QRect FrameRectAround(const QRect& area);
// The area inside a frame's outer rectangle.
QRect AreaInsideFrame(const QRect& frame);

// The size overlay while dragging from `start` to `cursor`: the spanned rectangle grown by
// 2 pixels on every side, in whichever direction the drag goes.
QRect SelectionOverlayRect(const QPoint& start, const QPoint& cursor);
// The size read-out of the overlay: "width * height".
QString SizeReadOut(const QSize& size);
// Whether a release at `release` ends a selection that started at `start`: a release on the
// start point's column or row does not.
bool ReleaseEndsSelection(const QPoint& start, const QPoint& release);

// Where nothing shows through a window (Wayland), the selection paints the screen's captured
// picture stretched over a full-screen window: its points are in the window's logical units,
// the picture's in the stream's pixels, which a scaled desktop makes differ.
// The picture's pixel under a point of a view showing the whole picture over `view`,
// clamped onto the picture.
QPoint PicturePointFromView(const QPointF& point, const QSizeF& view, const QSize& picture);
// Where a rectangle of the picture's pixels lies in such a view.
QRectF ViewRectFromPicture(const QRect& rect, const QSizeF& view, const QSize& picture);

// The area dialog's ranges: left and top 0..10000, width and height 32..10000.
inline constexpr int AreaPositionMinimum = 0;
inline constexpr int AreaSizeMinimum = 32;
inline constexpr int AreaFieldMaximum = 10000;
// The selected overlay as the area dialog's fields hold it (each value clamped to its range).
QRect AreaFromSelection(const QRect& overlay);

// The area moved onto the screen, and shrunk where it is wider or taller than the screen, so
// that everything recorded is on it.
QRect AreaOnScreen(const QRect& area, const QRect& screen);

// Where a dropped frame ends so that the area inside it stays on the screen: top and left no
// less than 2 pixels before the screen's, bottom and right edges at most 2 pixels past it.
QPoint ClampedFrameTopLeft(const QRect& frame, const QRect& screen);

// The frame's drag: it starts only with the left button alone (no other button, no Shift,
// Ctrl or Alt) and only after the cursor has moved more than 5 pixels in one direction; then
// the frame follows the cursor exactly, the movement below the threshold included.
class TFrameDrag {
public:
    // Pixels the cursor may move without starting a drag.
    static constexpr int Threshold = 5;

    // A press on the frame whose top-left is `frameTopLeft`.
    void Press(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& cursor,
               const QPoint& frameTopLeft);
    // A movement: the frame's new top-left while it is dragged, nothing otherwise.
    std::optional<QPoint> Move(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                               const QPoint& cursor);
    // Whether the frame is being dragged (from the first movement past the threshold until
    // the release).
    bool IsDragging() const { return FDragging; }
    // The release: ends the press and the drag.
    void Finish() {
        FPressed = false;
        FDragging = false;
    }

private:
    static bool LeftAlone(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    QPoint FOldCurPos;
    QPoint FOldTopLeft;
    bool FPressed = false;
    bool FDragging = false;
};
