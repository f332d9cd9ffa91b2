#pragma once

#include "control/recording_state.h"
#include "lang/text_registration.h"

#include <QPoint>
#include <QWidget>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class TFmCameraPreview;
class TFmRecordBorder;
class TRecordingSession;
struct TRecordingEnd;
struct TRecordingProgress;
struct TRecordingRequest;

// The recording toolbar: pause, resume and stop buttons for the session's recording and its
// time and size. A small borderless window that stays on top and never takes the focus. It
// listens to the session: it places itself and the record border when a recording starts,
// shows the camera preview of a camera recording, and hides them all when the recording ends.
//
// UI thread only.
class TFmToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int FixedWidth = 280;
    static constexpr int FixedHeight = 30;

    TFmToolBar(TRecordingSession& session, TFmRecordBorder& border, TFmCameraPreview& preview,
               QWidget* parent = nullptr);
    ~TFmToolBar() override;

    QFrame* PanelBorder;
    QToolButton* SBtnResume;
    QToolButton* SBtnPause;
    QToolButton* SBtnStop;
    QLabel* LabelTime;
    QTimer* KeepOnTopTimer;

    // The desktop places every window itself and keeps none on top (Wayland): the toolbar of
    // a full-screen recording, which would stand in the picture rather than out of sight, is
    // not shown (the tray and `marowen --stop` remain), nor the record border, which could not
    // be put around the area. Off by default (X11).
    void SetDesktopPlacesWindows(bool places) { FDesktopPlacesWindows = places; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void CreateControls();
    void RegisterTexts();
    void ListenToSession();
    void ShowCommands();

    // The session's signals.
    void PhaseChanged(TRecordingPhase phase);
    void RecordingStarting(const TRecordingRequest& request);
    void ShowProgress(const TRecordingProgress& progress);
    void RecordingEnded(const TRecordingEnd& end);
    void RecordBorderVisible(bool visible);
    void MoveRecordBorder(int left, int top);
    void ShowCameraPicture(const QImage& picture, bool first);

    void PlaceForRecording(const TRecordingRequest& request);
    // The camera steps of the start: the preview at the camera's picture size, centred on the
    // screen, captioned "Marowen", black and shown, with the toolbar 8 pixels above it.
    void PrepareCameraPreview(const QSize& pictureSize);
    void MoveAbovePreview();

    void MouseDown(const QPoint& globalPos);
    void MouseMove(const QPoint& globalPos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void MouseUp();

    TRecordingSession& FSession;
    TFmRecordBorder& FBorder;
    TFmCameraPreview& FPreview;
    TTextRegistration FTexts;
    bool FCameraRecording = false;

    QPoint OldCurPos;
    int OldLeft = 0;
    int OldTop = 0;
    bool FCursorOverridden = false;
    bool FDesktopPlacesWindows = false;
};
