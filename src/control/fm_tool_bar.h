#pragma once

#include "control/preview_picture_mailbox.h"
#include "control/tool_bar_state.h"
#include "engine/record_mode.h"
#include "lang/text_registration.h"

#include <QEvent>
#include <QPoint>
#include <QWidget>
#include <memory>

class IToolBarShell;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class TRecordingJob;
struct TRecordingProgress;
struct TTerminateInfo;

// The recording toolbar: starts the recording (the launch presses its hidden start button),
// pauses, resumes and stops it, shows the time and size, and ends it when the encoder has
// terminated. A small borderless window that stays on top and never takes the focus. It owns
// the recording job, whose events come on the UI thread, in order, and only while their
// recording runs.
//
// UI thread only, except where a method says otherwise.
class TFmToolBar : public QWidget {
    Q_OBJECT
public:
    // Posted to the toolbar: stop the recording (a reached limit, the closed camera preview).
    static constexpr QEvent::Type UserMsgEvent = QEvent::Type(QEvent::User + 1);
    static constexpr int FixedWidth = 280;
    static constexpr int FixedHeight = 30;

    explicit TFmToolBar(QWidget* parent = nullptr);
    // Stops a running recording and waits for its file, without termination handling.
    ~TFmToolBar() override;

    // The program around the toolbar; null: none (nothing is mirrored or shown).
    void SetShell(IToolBarShell* shell);
    IToolBarShell* Shell() const { return FShell; }

    // Commands. The launch sets Ready and then calls SBtnStartClick; the tray and the hotkeys
    // press the buttons. A command whose button is disabled does nothing.
    void SBtnStartClick();
    void SBtnPauseClick();
    void SBtnResumeClick();
    void SBtnStopClick();
    // Sets the buttons (and the tray items) to a state of the table.
    void EnterPhase(TToolBarPhase phase);

    // The camera steps of the start: the preview at the camera's picture size, centred on the
    // screen, captioned "Marowen", black and shown, with the toolbar 8 pixels above it.
    void PrepareCameraPreview();

    // Any thread. Asks to stop the recording that runs now, through the job's event queue;
    // nothing happens once that recording has ended.
    void PostStopRequest();

    const TToolBarState& State() const { return FState; }
    TRecordingJob& Job() { return *FJob; }

    QFrame* PanelBorder;
    QToolButton* SBtnStart;
    QToolButton* SBtnResume;
    QToolButton* SBtnPause;
    QToolButton* SBtnStop;
    QLabel* LabelTime;
    QTimer* Timer1;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateControls();
    void RegisterTexts();
    void BindJobEvents();
    void MoveAbovePreview();

    // The job's events.
    void FFEncoderProgress(const TRecordingProgress& progress);
    void FFEncoderTerminate(const TTerminateInfo& info);
    void RecordBorderVisible(bool visible);
    void RecordBorderMove(int left, int top);
    void TakePreviewPicture();
    void FormCloseQuery();

    void MouseDown(const QPoint& globalPos);
    void MouseMove(const QPoint& globalPos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void MouseUp();

    std::unique_ptr<TRecordingJob> FJob;
    IToolBarShell* FShell = nullptr;
    TToolBarState FState;
    TTextRegistration FTexts;
    TPreviewPictureMailbox FPreviewPictures;
    TRecordMode FRecordMode = TRecordMode::Area;

    QPoint OldCurPos;
    int OldLeft = 0;
    int OldTop = 0;
    bool FCursorOverridden = false;
};

// The long-lived toolbar; null before start-up and after shutdown.
extern TFmToolBar* FmToolBar;
