/*
 * Lets the user pick a camera and, on Start, makes a probe recording from it to learn the picture
 * size before closing with OK. BtnStartClick checks the camera and the sound inputs, then starts
 * the encoder on a file in a temporary folder. A preview bitmap gives the size and starts a timer,
 * which stops the encoder and accepts. If set-up fails or the encoder ends by itself, the dialog
 * still closes with OK and keeps the size it has. Closing first detaches and stops the encoder.
 */
#include "setup/fm_record_camera.h"

#include "engine/build_output_options.h"
#include "media/ff_encoder.h"
#include "media/frame_canvas.h"
#include "options/runtime_values.h"
#include "options/settings_store.h"
#include "platform/capture_devices.h"
#include "widgets/message_box.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

TFmRecordCamera::TFmRecordCamera(QWidget* owner, const TRecordSetup& setup)
    : TFmRecordDialog(owner, QStringLiteral("FmRecordCamera"), setup),
      FFEncoder(std::make_unique<TFFEncoder>()) {
    LabelVideoInputDevices = new QLabel(QStringLiteral("Video Input Devices:"), this);
    LabelVideoInputDevices->setObjectName(QStringLiteral("LabelVideoInputDevices"));
    LabelVideoInputDevices->setGeometry(16, 14, 306, 18);
    ComboBoxVideoDevices = new QComboBox(this);
    ComboBoxVideoDevices->setObjectName(QStringLiteral("ComboBoxVideoDevices"));
    ComboBoxVideoDevices->setGeometry(16, 34, 306, 24);
    ComboBoxVideoDevices->setEditable(false);
    LabelVideoInputDevices->setBuddy(ComboBoxVideoDevices);
    ComboBoxVideoDevices->setAccessibleName(LabelVideoInputDevices->text());

    ProbeStopTimer = new QTimer(this);
    ProbeStopTimer->setInterval(1);
    ProbeStopTimer->setSingleShot(false);
    connect(ProbeStopTimer, &QTimer::timeout, this, &TFmRecordCamera::ProbeStopTimerTimeout);

    // The preview is the source of the picture size; without it PictureSize would stay at 320x240.
    // Events in the main thread let the handlers use widgets and members without locks.
    FFEncoder->Preview = true;
    FFEncoder->TriggerEventInMainThread = true;
    FFEncoder->ThreadPriority = TThreadPriority::Normal;
    FFEncoder->OnPreviewBitmap = [this](TFFEncoder&, const TPreviewInfo& info) {
        FFEncoderPreviewBitmap(info);
    };
    FFEncoder->OnTerminate = [this](TFFEncoder&, const TTerminateInfo& info) {
        FFEncoderTerminate(info);
    };

    RegisterTexts();
    FormCreate();
}

// The handlers capture `this`, so they are detached before Stop can raise a last event. The
// encoder goes before the folder, because it may hold the probe's file open.
TFmRecordCamera::~TFmRecordCamera() {
    FFEncoder->DetachEvents();
    FFEncoder->Stop(true);
    FFEncoder->ClearTasks();
    FFEncoder.reset();
    FStreamO.reset();
}

void TFmRecordCamera::RegisterTexts() {
    FTexts.Add(TTextStage::RecordCameraDialog, [this](const TTextTable& t) {
        setWindowTitle(
            t.Text(u"MainWindow\\Button\\RecordCamera", QStringLiteral("Record Camera")));
        LabelVideoInputDevices->setText(
            t.Text(u"MainWindow\\Button\\RecordCamera\\VideoInputDevices",
                   QStringLiteral("Video Input Devices:")));
        ComboBoxVideoDevices->setAccessibleName(LabelVideoInputDevices->text());
        ApplySharedTexts();
    });
}

QString TFmRecordCamera::NoVideoDeviceText() {
    return QStringLiteral(u"您的电脑没有视频设备，不能进行摄像头录制。");
}

void TFmRecordCamera::CreateTarget() {
    QStringList cameras;
    ListCaptureDevices(cameras, TDeviceKind::Video);
    ComboBoxVideoDevices->clear();
    ComboBoxVideoDevices->addItems(cameras);
    // The first camera is the fallback when the stored name is not found; of equal names the first
    // wins. With no camera, row -1 gives an empty text, which BtnStartClick answers with a
    // warning.
    int row = cameras.isEmpty() ? -1 : 0;
    for (int i = 0; i < cameras.size(); ++i) {
        if (cameras.at(i).compare(FSetup.Settings.Values().VideoDevices, Qt::CaseInsensitive) ==
            0) {
            row = i;
            break;
        }
    }
    ComboBoxVideoDevices->setCurrentIndex(row);
}

bool TFmRecordCamera::Probing() const {
    return FFEncoder && FFEncoder->Working();
}

void TFmRecordCamera::BtnStartClick() {
    const QString camera = ComboBoxVideoDevices->currentText();
    if (camera.isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Marowen"), NoVideoDeviceText(), QMessageBox::Warning);
        ComboBoxVideoDevices->setFocus();
        return;
    }
    // Disabled before the pending events run, so that a second click already waiting cannot start
    // another probe. It is enabled again only when the no-audio prompt is declined; the later
    // paths lead to closing.
    BtnStart->setEnabled(false);
    QCoreApplication::processEvents();
    if (!NoAudioCheck()) {
        // The lists are rebuilt; a device enabled meanwhile can be chosen and started.
        BtnStart->setEnabled(true);
        return;
    }

    // Set-up failures close with OK: the recording's own start reports them.
    if (!FFEncoder->AVLibLoaded() && !FFEncoder->LoadAVLib(FSetup.Program.LibAVDir)) {
        accept();
        return;
    }
    FFEncoder->ClearTasks();
    TInputOptions input;
    // Reads through DirectShow with the stream analysis cut short, so that the first picture comes
    // soon. DirectShow devices are named by kind: a camera called "USB Cam" is opened as
    // "video=USB Cam".
    input.Options = QStringLiteral("-f dshow -fpsprobesize 0 -probesize 32");
    const int task = FFEncoder->AddTask(QStringLiteral("video=") + camera, input);
    if (task < 0) {
        accept();
        return;
    }
    const TOutputOptionFields fields =
        BuildOutputOptions(QStringLiteral("WMV"), QString(), 15, TRecordMode::Camera);
    TOutputOptions output;
    output.Options = QString::fromUtf8(fields.Options);
    // QTemporaryDir replaces the X's with random characters, so probes running at once do not
    // share a folder, and it deletes the folder with its contents when destroyed.
    FStreamO = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                               QStringLiteral("/marowen-camera-probe-XXXXXX"));
    // The tests run in order and stop at the first failure, so Start is reached only with a folder
    // and an output. After a successful start the dialog stays open until an encoder event or the
    // user closes it.
    if (!FStreamO->isValid() ||
        FFEncoder->SetOutput(task, FStreamO->filePath(QStringLiteral("temp.wmv")), output) < 0 ||
        FFEncoder->Start(1) < 0) {
        accept();
        return;
    }
}

// Main thread (the encoder's events are queued to it). Stopping is left to the timer: the
// encoder is never stopped from inside its own event.
void TFmRecordCamera::FFEncoderPreviewBitmap(const TPreviewInfo& info) {
    if (!info.Bitmap)
        return;
    // Further pictures before the tick overwrite the size and restart the timer, which still leads
    // to a single stop.
    FPictureSize = QSize(info.Bitmap->Width(), info.Bitmap->Height());
    ProbeStopTimer->start();
}

// Queued, because closing stops the encoder in BeforeStore and that must not happen inside its own
// event. With `this` as context the call is dropped if the dialog is destroyed first.
void TFmRecordCamera::FFEncoderTerminate(const TTerminateInfo&) {
    QMetaObject::invokeMethod(
        this, [this] { accept(); }, Qt::QueuedConnection);
}

void TFmRecordCamera::ProbeStopTimerTimeout() {
    // The timer repeats, so it is stopped first; otherwise a tick during the closing could enter
    // here again.
    ProbeStopTimer->stop();
    FFEncoder->Stop(true);
    accept();
}

// Also covers a Cancel in the middle of a probe. Detaching before Stop keeps the encoder's end
// from asking for another accept.
void TFmRecordCamera::BeforeStore() {
    ProbeStopTimer->stop();
    FFEncoder->DetachEvents();
    FFEncoder->Stop(true);
}

// With no camera listed this stores an empty name.
void TFmRecordCamera::StoreChoices(TOptions& settings) const {
    settings.VideoDevices = ComboBoxVideoDevices->currentText();
}
