/*
 * Turns the frame marks into text lines and saves them beside the video; SaveFrameLog joins the
 * other two functions and does the writing.
 */
#include "engine/frame_log.h"

#include <QSaveFile>

QStringList FrameLogLines(const QByteArray& marks) {
    QStringList lines;
    // Marks 0, 0, 2, 1, 0, 2 give lines for frames 2 and 3 only: the 0 at frame 4 ends the log.
    for (qsizetype frame = 2; frame < marks.size(); ++frame) {
        const char mark = marks[frame];
        if (mark == 1)
            lines.append(QString::number(frame) + QStringLiteral(u"=跳过"));
        else if (mark == 2)
            lines.append(QString::number(frame) + QStringLiteral(u"=抓屏"));
        else
            break;
    }
    return lines;
}

QString FrameLogFileName(const QString& videoFileName) {
    const qsizetype slash = videoFileName.lastIndexOf(u'/');
    const qsizetype dot = videoFileName.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: "/a.b/clip" becomes "/a.b/clip.txt".
    const QString stem = dot > slash ? videoFileName.left(dot) : videoFileName;
    return stem + QStringLiteral(".txt");
}

bool SaveFrameLog(const QByteArray& marks, const QString& videoFileName, QString* errorMessage) {
    QByteArray bytes;
    for (const QString& line : FrameLogLines(marks))
        bytes += line.toUtf8() + "\r\n";
    const QString fileName = FrameLogFileName(videoFileName);
    // Replaces an older log only once the new one is complete.
    QSaveFile file(fileName);
    // The steps run in order and stop at the first failure; without a commit the existing file
    // stays untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (errorMessage)
            *errorMessage =
                QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}
