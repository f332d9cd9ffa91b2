#pragma once

#include "setup/fm_record_dialog.h"

#include <QSize>
#include <memory>

class QTemporaryDir;
class QTimer;
class TFFEncoder;
struct TPreviewInfo;
struct TTerminateInfo;

// The camera dialog: the camera to record. Start runs a short probe recording that learns the
// camera's picture size (PictureSize) and then closes the dialog with OK; the probe's file is
// thrown away with the dialog. UI thread only.
class TFmRecordCamera : public TFmRecordDialog {
    Q_OBJECT
public:
    TFmRecordCamera(QWidget* owner, const TRecordSetup& setup);
    // Clears the probe's tasks and removes its file.
    ~TFmRecordCamera() override;

    // Whether the probe's encoder is working now.
    bool Probing() const;
    // The camera's picture size as the probe saw it; 320x240 until it saw one.
    QSize PictureSize() const { return FPictureSize; }

    QLabel* LabelVideoInputDevices;
    QComboBox* ComboBoxVideoDevices;
    QTimer* ProbeStopTimer;

    static QString NoVideoDeviceText();

protected:
    void CreateTarget() override;
    void BtnStartClick() override;
    void BeforeStore() override;
    void StoreChoices(TOptions& settings) const override;

private:
    void FFEncoderPreviewBitmap(const TPreviewInfo& info);
    void FFEncoderTerminate(const TTerminateInfo& info);
    void ProbeStopTimerTimeout();
    void RegisterTexts();

    // The probe's output folder (FStreamO's part); removed when the dialog goes. Declared
    // before the encoder so that the encoder is gone first.
    std::unique_ptr<QTemporaryDir> FStreamO;
    std::unique_ptr<TFFEncoder> FFEncoder;
    QSize FPictureSize{320, 240};
};
