#pragma once

#include "setup/fm_record_dialog.h"

class QLineEdit;

// The record-window dialog: the window to record, by its handle, chosen by window picking;
// the area frame shows it. UI thread only.
class TFmRecordWindowTip : public TFmRecordDialog {
    Q_OBJECT
public:
    TFmRecordWindowTip(QWidget* owner, const TRecordSetup& setup);
    ~TFmRecordWindowTip() override;

    // The edit's number; -1 when it is empty or no number.
    qint64 EditedHandle() const;

    QLabel* LabelWindowHandle;
    QLineEdit* LEditWindowHandle;
    QPushButton* BtnSelectWindow;

    bool OpenSettingsWindow = false;
    QString Msg1 = QStringLiteral("Please select a window.");
    QString Msg2 = QStringLiteral("The window dose not exists. Please select a window again.");

protected:
    void CreateTarget() override;
    void BtnStartClick() override;
    void NestedWindowOpens() override;
    void NestedWindowClosed() override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Frames the edited window, or hides the frame when it is no window.
    void ShowFrameAroundEditedWindow();
    void BtnSelectWindowClick();
    void ApplicationEvents1StateChange(Qt::ApplicationState state);
    void RegisterTexts();
};
