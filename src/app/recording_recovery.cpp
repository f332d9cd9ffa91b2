/*
 * Runs the recovery on a worker thread, which also builds the report text, and then posts that
 * text to the parent's thread, where the message box opens. An empty text ends the work without a
 * box. The destructor joins the worker.
 */
#include "app/recording_recovery.h"

#include "widgets/message_box.h"

#include <QMetaObject>

TRecordingRecovery::~TRecordingRecovery() {
    if (FThread.joinable())
        FThread.join();
}

void TRecordingRecovery::Start(QWidget* AParent, const QString& ANotesFolder) {
    // A thread stays joinable after its function has returned, so a second call does nothing.
    // Assigning over a joinable std::thread would end the program.
    if (FThread.joinable())
        return;
    FThread = std::thread([parent = QPointer<QWidget>(AParent), ANotesFolder] {
        const QString text = ReportText(RecoverInterruptedRecordings(ANotesFolder));
        if (text.isEmpty() || !parent)
            return;
        // Widgets may be used on the main thread only, so the box is queued to the parent's event
        // loop.
        QMetaObject::invokeMethod(
            parent.data(),
            [parent, text] {
                if (parent)
                    ShowMessageBox(parent, QStringLiteral(u"提示"), text,
                                   QMessageBox::Information);
            },
            Qt::QueuedConnection);
    });
}

QString TRecordingRecovery::ReportText(const std::vector<TRecoveredRecording>& AResults) {
    QStringList recovered, kept;
    for (const TRecoveredRecording& r : AResults) {
        if (r.Recovered)
            recovered << r.FileName;
        else
            kept << r.FileName + u'\n' + r.Reason;
    }
    QStringList parts;
    if (!recovered.isEmpty())
        parts << QStringLiteral(u"上次录制时程序意外中止，以下录制文件已恢复：\n") +
                     recovered.join(u'\n');
    if (!kept.isEmpty())
        parts << QStringLiteral(u"上次录制时程序意外中止，以下录制文件无法恢复，已原样保留：\n") +
                     kept.join(QStringLiteral("\n\n"));
    return parts.join(QStringLiteral("\n\n"));
}
