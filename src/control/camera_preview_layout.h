#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Where the camera preview and the toolbar go. Plain functions: any thread.

// Top-left corner of a window of outer size `outer` centred on `screen` (integer division
// toward zero, so an odd remainder leaves the extra pixel right and below).
QPoint CentredWindowPosition(const QRect& screen, const QSize& outer);

// The toolbar's top-left corner, 8 pixels above the preview's outer top-left corner.
QPoint ToolBarAbovePreview(const QPoint& previewOuterPos, int toolBarHeight);

// The preview's caption during a recording: the product name, three blanks and the toolbar's
// time and size text.
QString PreviewCaption(const QString& progressText);
