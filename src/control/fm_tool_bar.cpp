/*
 * Turns the session's signals into what the user sees during a recording: the toolbar, the record
 * border and the camera preview. A start places the windows and shows the bar, phase changes set
 * the buttons and the border's blinking, progress fills the label, and the end hides everything.
 * The buttons call the session directly and their state comes back through PhaseChanged. Placement
 * is computed in screen pixels and converted to window coordinates just before a window is moved.
 */
#include "control/fm_tool_bar.h"

#include "control/camera_preview_layout.h"
#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/record_window_placement.h"
#include "control/recording_session.h"
#include "control/tool_bar_drag.h"
#include "lang/public_texts.h"
#include "widgets/screen_geometry.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kPanelBorder = 2;
constexpr int kToolButtonWidth = 56;
constexpr int kToolButtonHeight = 24;
constexpr int kKeepOnTopMs = 100;

const QColor clSkyBlue(166, 202, 240);

} // namespace

// The controls come first, because ShowCommands sets the state of buttons that CreateControls
// makes. ShowCommands is called once here since no phase change has been signalled to the bar yet.
TFmToolBar::TFmToolBar(TRecordingSession& session, TFmRecordBorder& border,
                       TFmCameraPreview& preview, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      FSession(session), FBorder(border), FPreview(preview) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Marowen"));
    setFixedSize(FixedWidth, FixedHeight);
    CreateControls();
    RegisterTexts();
    ListenToSession();
    ShowCommands();
}

// The override cursor belongs to the whole application, so a bar destroyed in the middle of a drag
// has to give it back.
TFmToolBar::~TFmToolBar() {
    if (FCursorOverridden)
        QGuiApplication::restoreOverrideCursor();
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

    // Runs from left to right: the buttons start at 2, 58 and 114, and the label takes the rest
    // from 170, which is 280 - 2 - 170 = 108 wide.
    int x = kPanelBorder;
    auto makeButton = [this, &x](const QString& caption) {
        auto* button = new QToolButton(PanelBorder);
        button->setText(caption);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setGeometry(x, kPanelBorder, kToolButtonWidth, kToolButtonHeight);
        x += kToolButtonWidth;
        return button;
    };
    SBtnResume = makeButton(QStringLiteral(u"继续"));
    SBtnPause = makeButton(QStringLiteral(u"暂停"));
    SBtnStop = makeButton(QStringLiteral(u"停止"));

    LabelTime = new QLabel(QStringLiteral("00:00:00   0.0MB"), PanelBorder);
    LabelTime->setGeometry(x, kPanelBorder, FixedWidth - kPanelBorder - x, kToolButtonHeight);
    LabelTime->setAlignment(Qt::AlignCenter);
    LabelTime->setPalette(sky);
    LabelTime->setAutoFillBackground(true);

    connect(SBtnResume, &QToolButton::clicked, &FSession, &TRecordingSession::Resume);
    connect(SBtnPause, &QToolButton::clicked, &FSession, &TRecordingSession::Pause);
    connect(SBtnStop, &QToolButton::clicked, &FSession, &TRecordingSession::Stop);

    // Dragging: the panel and the label carry the mouse handlers.
    PanelBorder->installEventFilter(this);
    // The three buttons get no filter, so pressing one clicks it and does not start a drag.
    LabelTime->installEventFilter(this);

    KeepOnTopTimer = new QTimer(this);
    KeepOnTopTimer->setInterval(kKeepOnTopMs);
    // Raised every 100 ms while the bar is shown; showEvent and hideEvent start and stop the
    // timer.
    connect(KeepOnTopTimer, &QTimer::timeout, this, [this] { raise(); });
}

void TFmToolBar::RegisterTexts() {
    FTexts.Add(TTextStage::ToolBar, [this](const TTextTable&) {
        SBtnPause->setText(PublicTexts.Pause);
        SBtnResume->setText(PublicTexts.Resume);
        SBtnStop->setText(PublicTexts.Stop);
    });
}

void TFmToolBar::ListenToSession() {
    TRecordingSession* s = &FSession;
    connect(s, &TRecordingSession::PhaseChanged, this, &TFmToolBar::PhaseChanged);
    connect(s, &TRecordingSession::Starting, this, &TFmToolBar::RecordingStarting);
    connect(s, &TRecordingSession::Progress, this, &TFmToolBar::ShowProgress);
    connect(s, &TRecordingSession::Ended, this, &TFmToolBar::RecordingEnded);
    connect(s, &TRecordingSession::BorderVisibilityWanted, this, &TFmToolBar::RecordBorderVisible);
    connect(s, &TRecordingSession::BorderMoved, this, &TFmToolBar::MoveRecordBorder);
    connect(s, &TRecordingSession::CameraPicture, this, &TFmToolBar::ShowCameraPicture);
    // Closing the preview stops the recording, once that close is over.
    connect(&FPreview, &TFmCameraPreview::CloseRequested, s, &TRecordingSession::Stop,
            Qt::QueuedConnection);
}

void TFmToolBar::ShowCommands() {
    const TRecordingCommands& c = FSession.Commands();
    SBtnResume->setEnabled(c.Resume);
    SBtnPause->setEnabled(c.Pause);
    SBtnStop->setEnabled(c.Stop);
}

// A phase without a blink interval leaves the timer as it was. This only ever hides the border;
// showing it is left to RecordBorderVisible.
void TFmToolBar::PhaseChanged(TRecordingPhase phase) {
    ShowCommands();
    const TBorderEffects effects = TRecordingState::EffectsOf(phase);
    if (effects.BlinkIntervalMs)
        FBorder.TimerBorderColor->setInterval(*effects.BlinkIntervalMs);
    if (effects.HideBorder)
        FBorder.hide();
}

// The mode is remembered first because ShowProgress needs it for the preview's caption. For a
// camera the general placement is only provisional: PrepareCameraPreview moves the bar again once
// the preview has its size.
void TFmToolBar::RecordingStarting(const TRecordingRequest& request) {
    FCameraRecording = request.Mode == TRecordMode::Camera;
    PlaceForRecording(request);
    if (FCameraRecording)
        PrepareCameraPreview(request.OutputSize);
    // The desktop may put it anywhere, also inside the recorded screen or area: the tray and
    // the commands control those recordings.
    if (FDesktopPlacesWindows &&
        (request.Mode == TRecordMode::FullScreen || request.Mode == TRecordMode::Area))
        return;
    show();
}

// In screen pixels: placed there, moved in window coordinates.
void TFmToolBar::PlaceForRecording(const TRecordingRequest& request) {
    // A window recording is placed by its capture rectangle when the request has one; every other
    // case uses the recorded rectangle.
    const TScreenRect& r =
        request.Mode == TRecordMode::Window && request.Capture ? *request.Capture : request.Record;
    // The bar's own size is converted too, since PlaceRecordWindows calculates with pixels
    // throughout.
    const QSize size = PixelRectFromWindow(geometry()).size();
    const QRect recorded(r.Left, r.Top, r.Width, r.Height);
    const bool onItsMonitor =
        request.Mode == TRecordMode::Area || request.Mode == TRecordMode::Window;
    const TRecordPlacement place =
        PlaceRecordWindows(request.Mode, recorded, size,
                           onItsMonitor ? MonitorPixelRectFor(recorded) : ScreenPixelRect());
    move(WindowPointFromPixels(place.ToolBar));
    // Without a border rectangle, as for full screen and camera, the border keeps its old place
    // and mask.
    if (place.Border) {
        // The ring lies just outside the area, also where window units are larger than pixels.
        constexpr int ring = RecordBorderRingWidth;
        // Shrinks the border back to the recorded area, converts that, and adds the ring again in
        // window units. On a screen scaled by 2, an area of 400 by 200 pixels becomes 200 by 100
        // units and the border window 204 by 104. Converting the outer rectangle directly would
        // leave the ring one unit wide outside the area, and the two-unit mask would cover its
        // edge.
        FBorder.setGeometry(WindowRectFromPixels(place.Border->adjusted(ring, ring, -ring, -ring))
                                .adjusted(-ring, -ring, ring, ring));
        FBorder.SetWinRect();
    }
}

void TFmToolBar::ShowProgress(const TRecordingProgress& progress) {
    LabelTime->setText(progress.Text);
    if (FCameraRecording)
        FPreview.setWindowTitle(PreviewCaption(progress.Text));
}

// Also reached when a start fails, with the windows perhaps never shown; hiding them again then
// changes nothing.
void TFmToolBar::RecordingEnded(const TRecordingEnd&) {
    if (FPreview.isVisible())
        FPreview.hide();
    hide();
    FBorder.hide();
}

void TFmToolBar::RecordBorderVisible(bool visible) {
    if (FDesktopPlacesWindows)
        return;
    // Acts only on a real change, so repeated requests do not restart the blinking.
    if (visible && FBorder.isHidden())
        FBorder.show();
    else if (!visible && FBorder.isVisible())
        FBorder.hide();
}

void TFmToolBar::MoveRecordBorder(int left, int top) {
    // Converted at the capture's corner, so that the ring stays outside it at any scale.
    const QPoint ring(RecordBorderRingWidth, RecordBorderRingWidth);
    // The signal gives the border's corner, so adding the ring yields the capture's corner. That
    // point is converted, and the ring is taken off again in window units, matching
    // PlaceForRecording.
    FBorder.move(WindowPointFromPixels(QPoint(left, top) + ring) - ring);
}

// The size is set before centring, because the position depends on it, and the old picture is
// cleared before the show so that it does not flash up.
void TFmToolBar::PrepareCameraPreview(const QSize& pictureSize) {
    TFmCameraPreview& preview = FPreview;
    preview.SetClientSize(pictureSize);
    // Centred by its outer size; the frame is known from an earlier show, else after this one.
    auto centre = [&preview] {
        preview.move(CentredWindowPosition(ScreenWindowRect(), preview.frameGeometry().size()));
    };
    centre();
    MoveAbovePreview();
    preview.setWindowTitle(QStringLiteral("Marowen"));
    preview.ClearPicture();
    // Before the first show the frame may not include the title bar yet. If showing changes the
    // outer size, both windows are placed a second time; otherwise they stay where they are.
    const QSize assumedOuter = preview.frameGeometry().size();
    preview.show();
    if (preview.frameGeometry().size() != assumedOuter) {
        centre();
        MoveAbovePreview();
    }
}

void TFmToolBar::MoveAbovePreview() {
    move(ToolBarAbovePreview(FPreview.frameGeometry().topLeft(), height()));
}

void TFmToolBar::ShowCameraPicture(const QImage& picture, bool first) {
    // Placed again by the preview's frame position at the first picture, in case it has changed
    // since the start. Later pictures leave the bar alone, so the user can drag it away.
    if (first)
        MoveAbovePreview();
    FPreview.ShowPicture(picture);
}

void TFmToolBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    KeepOnTopTimer->start();
}

void TFmToolBar::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    KeepOnTopTimer->stop();
}

// Handled mouse events are consumed here, so the panel and the label do not see them; all other
// events pass on.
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

// Keeps the pointer and window positions of the press as the fixed base for the whole drag. The
// flag lets a second press, with another button, set no second cursor, which a single restore
// would not undo.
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
    // The left button must be the only one held, with no modifier key; otherwise the bar stays put
    // until the next matching move.
    if (buttons != Qt::LeftButton || mods != Qt::NoModifier)
        return;
    // Measured from the press, not from the previous move, so rounding does not add up. Without a
    // result the bar does not move.
    if (const std::optional<QPoint> to =
            DragPosition(QPoint(OldLeft, OldTop), OldCurPos, globalPos))
        move(*to);
}

void TFmToolBar::MouseUp() {
    // Runs on every release, even after a click without a drag, so a bar left partly off the
    // screen comes back.
    move(SnapOntoScreen(geometry(), ScreenWindowRect()));
    if (FCursorOverridden) {
        QGuiApplication::restoreOverrideCursor();
        FCursorOverridden = false;
    }
}
