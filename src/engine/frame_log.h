#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The frame log of a screen recording: `marks[n]` is 1 when frame n was skipped, 2 when it was
// grabbed, anything else when it has no mark. Lines start at frame 2, "2=抓屏" or "3=跳过", and
// end before the first frame without a mark.
QStringList FrameLogLines(const QByteArray& marks);

// The recording's file name with its extension replaced by ".txt".
QString FrameLogFileName(const QString& videoFileName);

// Writes the lines, each ended by CR LF, in UTF-8 beside the recording, replacing any file of
// that name. On failure returns false and sets `errorMessage`. Any thread.
bool SaveFrameLog(const QByteArray& marks, const QString& videoFileName, QString* errorMessage);
