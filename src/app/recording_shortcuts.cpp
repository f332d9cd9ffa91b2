/*
 * Offers two actions to the desktop and turns an activated id back into a session call. The
 * offered list and the handler share the id constants; an id that is neither of them is ignored.
 */
#include "app/recording_shortcuts.h"

#include "control/recording_session.h"

namespace {

const QString TogglePauseId = QStringLiteral("toggle-pause");
const QString StopId = QStringLiteral("stop");

} // namespace

std::vector<TDesktopShortcut> RecordingShortcuts() {
    return {{TogglePauseId, QStringLiteral(u"Marowen：暂停/继续录制"), QStringLiteral("F1")},
            {StopId, QStringLiteral(u"Marowen：停止录制"), QStringLiteral("F2")}};
}

std::unique_ptr<IDesktopShortcuts> BindRecordingShortcuts(TRecordingSession& session) {
    std::unique_ptr<IDesktopShortcuts> shortcuts = CreateDesktopShortcuts();
    if (!shortcuts)
        return nullptr;
    shortcuts->SetActivatedHandler([&session](const QString& id) {
        if (id == TogglePauseId)
            session.TogglePause();
        else if (id == StopId)
            session.Stop();
    });
    // Bound after the handler is set, so that a press finds it in place.
    shortcuts->Bind(RecordingShortcuts());
    return shortcuts;
}
