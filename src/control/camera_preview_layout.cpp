/*
 * Places the camera preview and its toolbar by plain arithmetic: on a 1920x1080 screen starting at
 * 0,0, an 800x600 window goes to 560,240.
 */
#include "control/camera_preview_layout.h"

namespace {
constexpr int kToolBarGap = 8;
}

QPoint CentredWindowPosition(const QRect& screen, const QSize& outer) {
    return {screen.left() + (screen.width() - outer.width()) / 2,
            screen.top() + (screen.height() - outer.height()) / 2};
}

QPoint ToolBarAbovePreview(const QPoint& previewOuterPos, int toolBarHeight) {
    return {previewOuterPos.x(), previewOuterPos.y() - toolBarHeight - kToolBarGap};
}

QString PreviewCaption(const QString& progressText) {
    return QStringLiteral("Marowen   ") + progressText;
}
