/*
 * Works out toolbar positions from the points and rectangles passed in, keeping no state between
 * calls.
 */
#include "control/tool_bar_drag.h"

#include <cstdlib>

namespace {
constexpr int kDragThreshold = 5;
}

std::optional<QPoint> DragPosition(QPoint oldWindowPos, QPoint oldCursorPos, QPoint cursorPos) {
    const QPoint d = cursorPos - oldCursorPos;
    // An offset of 5 still counts as a click; at 6 the window moves by all 6 pixels.
    if (std::abs(d.x()) <= kDragThreshold && std::abs(d.y()) <= kDragThreshold)
        return std::nullopt;
    return oldWindowPos + d;
}

QPoint SnapOntoScreen(const QRect& window, const QRect& screen) {
    int left = window.left();
    int top = window.top();
    if (top < screen.top())
        top = screen.top();
    if (left < screen.left())
        left = screen.left();
    // With a screen 1920 wide from 0, a 300 wide window at 1700 would end at 2000, so left becomes
    // 1620.
    if (left + window.width() >= screen.left() + screen.width())
        left = screen.left() + screen.width() - window.width();
    if (top + window.height() >= screen.top() + screen.height())
        top = screen.top() + screen.height() - window.height();
    return {left, top};
}
