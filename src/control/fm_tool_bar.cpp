#include "control/fm_tool_bar.h"

#include "control/camera_preview_layout.h"
#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/tool_bar_drag.h"
#include "control/tool_bar_shell.h"
#include "engine/recording_job.h"
#include "lang/public_texts.h"
#include "media/frame_canvas.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "widgets/message_box.h"
#include "widgets/screen_geometry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

TFmToolBar* FmToolBar = nullptr;

namespace {

constexpr int kPanelBorder = 2;
constexpr int kButtonWidth = 56;
constexpr int kButtonHeight = 24;
constexpr int kKeepOnTopMs = 100;

const QColor clSkyBlue(166, 202, 240);

} // namespace

TFmToolBar::TFmToolBar(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      FJob(std::make_unique<TRecordingJob>()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Marowen"));
    setFixedSize(FixedWidth, FixedHeight);
    CreateControls();
    RegisterTexts();
    BindJobEvents();
    EnterPhase(TToolBarPhase::Ready);
}

TFmToolBar::~TFmToolBar() {
    FormCloseQuery();
    if (FCursorOverridden)
        QGuiApplication::restoreOverrideCursor();
    if (FmToolBar == this)
        FmToolBar = nullptr;
}

void TFmToolBar::CreateControls() {
    PanelBorder = new QFrame(this);
    PanelBorder->setGeometry(0, 0, FixedWidth, FixedHeight);
    PanelBorder->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelBorder->setLineWidth(1);
    QPalette sky = PanelBorder->palette();
    sky.setColor(QPalette::Window, clSkyBlue);
    PanelBorder->setPalette(sky);
    PanelBorder->setAutoFillBackground(true);

    int x = kPanelBorder;
    auto makeButton = [this, &x](const QString& caption, bool visible) {
        auto* button = new QToolButton(PanelBorder);
        button->setText(caption);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setGeometry(x, kPanelBorder, kButtonWidth, kButtonHeight);
        button->setVisible(visible);
        if (visible)
            x += kButtonWidth;
        return button;
    };
    SBtnStart = makeButton(QStringLiteral(u"开始"), false);
    SBtnResume = makeButton(QStringLiteral(u"继续"), true);
    SBtnPause = makeButton(QStringLiteral(u"暂停"), true);
    SBtnStop = makeButton(QStringLiteral(u"停止"), true);

    LabelTime = new QLabel(QStringLiteral("00:00:00   0.0MB"), PanelBorder);
    LabelTime->setGeometry(x, kPanelBorder, FixedWidth - kPanelBorder - x, kButtonHeight);
    LabelTime->setAlignment(Qt::AlignCenter);
    LabelTime->setPalette(sky);
    LabelTime->setAutoFillBackground(true);

    connect(SBtnStart, &QToolButton::clicked, this, &TFmToolBar::SBtnStartClick);
    connect(SBtnResume, &QToolButton::clicked, this, &TFmToolBar::SBtnResumeClick);
    connect(SBtnPause, &QToolButton::clicked, this, &TFmToolBar::SBtnPauseClick);
    connect(SBtnStop, &QToolButton::clicked, this, &TFmToolBar::SBtnStopClick);

    // Dragging: the panel and the label carry the mouse handlers.
    PanelBorder->installEventFilter(this);
    LabelTime->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kKeepOnTopMs);
    connect(Timer1, &QTimer::timeout, this, [this] { raise(); });
}

void TFmToolBar::RegisterTexts() {
    FTexts.Add(TTextStage::ToolBar, [this](const TTextTable&) {
        SBtnPause->setText(PublicTexts.Pause);
        SBtnResume->setText(PublicTexts.Resume);
        SBtnStop->setText(PublicTexts.Stop);
    });
}

// The job raises its events on the UI thread, only while their recording runs.
void TFmToolBar::BindJobEvents() {
    TRecordingJob& job = *FJob;
    job.OnProgress = [this](const TRecordingProgress& progress) {
        FFEncoderProgress(progress);
        if (progress.LimitReached)
            PostStopRequest(); // after this event, not inside it
    };
    job.OnTerminate = [this](const TTerminateInfo& info) {
        if (info.TaskIndex < 0)
            FFEncoderTerminate(info);
    };
    job.OnBorderVisible = [this](bool visible) { RecordBorderVisible(visible); };
    job.OnBorderMove = [this](int left, int top) { RecordBorderMove(left, top); };
    // Camera pictures come on the encoder's thread: a copy goes to the UI thread; the recorded
    // picture stays as it is. A picture that the preview has not shown yet is replaced by the
    // newer one.
    job.OnVideoInputHook = [this](THookInfo& hookInfo) {
        if (!hookInfo.Bitmap)
            return;
        QImage copy = hookInfo.Bitmap->Image().copy();
        if (FPreviewPictures.Put(std::move(copy), static_cast<long long>(hookInfo.FrameNumber)))
            FJob->Post([this] { TakePreviewPicture(); });
    };
}

void TFmToolBar::SetShell(IToolBarShell* shell) {
    FShell = shell;
    EnterPhase(FState.Phase()); // the tray items follow from now on
}

void TFmToolBar::EnterPhase(TToolBarPhase phase) {
    const TToolBarEffects effects = FState.Enter(phase);
    const TToolBarButtons& b = FState.Buttons();
    SBtnStart->setEnabled(b.Start);
    SBtnResume->setEnabled(b.Resume);
    SBtnPause->setEnabled(b.Pause);
    SBtnStop->setEnabled(b.Stop);
    if (FShell)
        FShell->MirrorTrayItems(b.Resume, b.Pause, b.Stop);
    if (FmRecordBorder) {
        if (effects.BlinkIntervalMs)
            FmRecordBorder->TimerBorderColor->setInterval(*effects.BlinkIntervalMs);
        if (effects.HideBorder)
            FmRecordBorder->hide();
    }
}

void TFmToolBar::SBtnStartClick() {
    if (!FState.Buttons().Start || FJob->Working())
        return;
    FPreviewPictures.Clear();
    // The recording is fixed now: later changes of the options do not reach it.
    const TRecordingRequest request = BuildRecordingRequest(Options(), Runtime());
    FRecordMode = request.Mode;
    if (FShell)
        FShell->HideAreaFrame();
    const bool started = FJob->Start(request, [this] {
        EnterPhase(TToolBarPhase::Recording);
        if (FRecordMode == TRecordMode::Camera)
            PrepareCameraPreview();
        show();
    });
    if (started) {
        // The recording goes on without the picture; the user learns why it is missing.
        if (WatermarkImageUnreadable(request, FJob->WatermarkBmp()))
            QTimer::singleShot(0, this, [this, file = request.Watermark.ImageFileName] {
                ShowMessageBox(this, QStringLiteral("Marowen"), WatermarkImageUnreadableText(file),
                               QMessageBox::Warning);
            });
        return;
    }
    // Nothing runs: back to where the launch left the toolbar, and to the main window.
    hide();
    if (FmCameraPreview && FRecordMode == TRecordMode::Camera)
        FmCameraPreview->hide();
    EnterPhase(TToolBarPhase::Ready);
    if (FShell) {
        // The full-screen dialog claimed the hotkeys for this recording, which will not come.
        if (FRecordMode == TRecordMode::FullScreen)
            FShell->ReleaseHotkeys();
        FShell->ShowError(FJob->LastError().Text);
        FShell->ShowMainWindow();
    }
}

void TFmToolBar::SBtnPauseClick() {
    if (!FState.Buttons().Pause)
        return;
    EnterPhase(TToolBarPhase::Paused);
    FJob->Pause();
}

void TFmToolBar::SBtnResumeClick() {
    if (!FState.Buttons().Resume)
        return;
    EnterPhase(TToolBarPhase::Recording);
    FJob->Resume();
}

// Returns once the file is complete; the end is handled when the final report arrives.
void TFmToolBar::SBtnStopClick() {
    if (!FState.Buttons().Stop)
        return;
    EnterPhase(TToolBarPhase::Stopping);
    FJob->Stop(true);
}

void TFmToolBar::PostStopRequest() {
    FJob->Post([this] { SBtnStopClick(); });
}

void TFmToolBar::FFEncoderProgress(const TRecordingProgress& progress) {
    if (FShell)
        FShell->HideAreaFrame();
    LabelTime->setText(progress.Text);
    if (FRecordMode == TRecordMode::Camera && FmCameraPreview)
        FmCameraPreview->setWindowTitle(PreviewCaption(progress.Text));
}

void TFmToolBar::FFEncoderTerminate(const TTerminateInfo& info) {
    // 1.
    if (FmCameraPreview && FmCameraPreview->isVisible())
        FmCameraPreview->hide();
    // 2.
    EnterPhase(TToolBarPhase::Ended);
    // 3.
    hide();
    if (FmRecordBorder)
        FmRecordBorder->hide();
    if (!FShell)
        return;
    // 4.
    if (FRecordMode == TRecordMode::FullScreen)
        FShell->ReleaseHotkeys();
    // 5.
    FShell->ShowMainWindow();
    // 6. The job has freed the watermark bitmap with its final report.
    // 7.
    if (info.Exception) {
        FShell->ShowError(TRecordingJob::ErrorText(RecordingEndedWithError, info.ExceptionMsg));
        FShell->ShowMainWindow();
    } else {
        FShell->PostRecordingCompleted();
    }
}

void TFmToolBar::RecordBorderVisible(bool visible) {
    if (!FmRecordBorder)
        return;
    if (visible && FmRecordBorder->isHidden())
        FmRecordBorder->show();
    else if (!visible && FmRecordBorder->isVisible())
        FmRecordBorder->hide();
}

void TFmToolBar::RecordBorderMove(int left, int top) {
    // The border's top-left in screen pixels, 2 before the capture: its ring stays outside.
    if (FmRecordBorder)
        FmRecordBorder->move(WindowPointFromPixels(QPoint(left + 2, top + 2)) - QPoint(2, 2));
}

// Camera steps of the start: the preview at the camera's size, centred, the toolbar above it.
void TFmToolBar::PrepareCameraPreview() {
    if (!FmCameraPreview)
        return;
    TFmCameraPreview& preview = *FmCameraPreview;
    preview.SetClientSize(QSize(Runtime().OutputWidth, Runtime().OutputHeight));
    // Centred by its outer size; the frame is known from an earlier show, else after this one.
    auto centre = [&preview] {
        preview.move(CentredWindowPosition(ScreenWindowRect(), preview.frameGeometry().size()));
    };
    centre();
    MoveAbovePreview();
    preview.setWindowTitle(QStringLiteral("Marowen"));
    preview.ClearPicture();
    const QSize assumedOuter = preview.frameGeometry().size();
    preview.show();
    if (preview.frameGeometry().size() != assumedOuter) {
        centre();
        MoveAbovePreview();
    }
}

void TFmToolBar::MoveAbovePreview() {
    if (FmCameraPreview)
        move(ToolBarAbovePreview(FmCameraPreview->frameGeometry().topLeft(), height()));
}

void TFmToolBar::TakePreviewPicture() {
    std::optional<TPreviewPictureMailbox::TDelivery> delivery = FPreviewPictures.Take();
    if (!delivery || !FmCameraPreview)
        return;
    if (delivery->FirstPicture)
        MoveAbovePreview();
    FmCameraPreview->ShowPicture(delivery->Picture);
}

bool TFmToolBar::event(QEvent* e) {
    if (e->type() == UserMsgEvent) {
        // The stop message: the recording that runs now (the stop button knows whether one
        // does).
        SBtnStopClick();
        return true;
    }
    return QWidget::event(e);
}

void TFmToolBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Timer1->start();
}

void TFmToolBar::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    Timer1->stop();
}

void TFmToolBar::closeEvent(QCloseEvent* e) {
    FormCloseQuery();
    e->accept();
}

// Ends a running recording without its termination handling: no completion window follows.
void TFmToolBar::FormCloseQuery() {
    FJob->DetachEvents();
    FJob->Stop(true);
}

bool TFmToolBar::eventFilter(QObject* watched, QEvent* e) {
    if (watched == PanelBorder || watched == LabelTime) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            MouseDown(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
            return true;
        case QEvent::MouseMove: {
            const auto* m = static_cast<QMouseEvent*>(e);
            MouseMove(m->globalPosition().toPoint(), m->buttons(), m->modifiers());
            return true;
        }
        case QEvent::MouseButtonRelease:
            MouseUp();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFmToolBar::MouseDown(const QPoint& globalPos) {
    OldCurPos = globalPos;
    OldLeft = x();
    OldTop = y();
    if (!FCursorOverridden) {
        QGuiApplication::setOverrideCursor(Qt::SizeAllCursor);
        FCursorOverridden = true;
    }
}

void TFmToolBar::MouseMove(const QPoint& globalPos, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers mods) {
    if (buttons != Qt::LeftButton || mods != Qt::NoModifier)
        return;
    if (const std::optional<QPoint> to =
            DragPosition(QPoint(OldLeft, OldTop), OldCurPos, globalPos))
        move(*to);
}

void TFmToolBar::MouseUp() {
    move(SnapOntoScreen(geometry(), ScreenWindowRect()));
    if (FCursorOverridden) {
        QGuiApplication::restoreOverrideCursor();
        FCursorOverridden = false;
    }
}
