#pragma once

#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "control/recording_session.h"

#include <QStringList>
#include <vector>

// A session with the windows of a running recording around it, as the program joins them.
struct TRecordingWindows {
    TRecordingSession Session;
    TFmRecordBorder Border;
    TFmCameraPreview Preview;
    TFmToolBar Bar{Session, Border, Preview};
};

// What a session raised at its end, in order.
struct TEndSpy {
    explicit TEndSpy(TRecordingSession& session) {
        QObject::connect(&session, &TRecordingSession::Ended,
                         [this](const TRecordingEnd& end) { Ends.push_back(end); });
    }
    int Completed() const {
        int n = 0;
        for (const TRecordingEnd& e : Ends)
            n += e.Succeeded();
        return n;
    }
    QStringList Errors() const {
        QStringList errors;
        for (const TRecordingEnd& e : Ends) {
            if (!e.Succeeded())
                errors.append(e.ErrorText);
        }
        return errors;
    }

    std::vector<TRecordingEnd> Ends;
};
