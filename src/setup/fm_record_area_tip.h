#pragma once

#include "setup/fm_record_dialog.h"

#include <QRect>

class TSpinEdit;

// The record-area dialog: the rectangle to record in four spin edits, which drive the area
// frame, and the area selection. UI thread only.
class TFmRecordAreaTip : public TFmRecordDialog {
    Q_OBJECT
public:
    explicit TFmRecordAreaTip(QWidget* owner);
    ~TFmRecordAreaTip() override;

    // The rectangle as the spin edits read now (typed values, not yet corrected).
    QRect SpinEditRect() const;
    // The frame window's rectangle for the spin edits: 2 pixels larger on every side.
    QRect FrameRect() const;

    QLabel* LabelLeft;
    QLabel* LabelTop;
    QLabel* LabelWidth;
    QLabel* LabelHeight;
    TSpinEdit* SpinEditLeft;
    TSpinEdit* SpinEditTop;
    TSpinEdit* SpinEditWidth;
    TSpinEdit* SpinEditHeight;
    QPushButton* BtnSelectArea;

    // Set while a nested modal window is open; the frame then stays hidden.
    bool OpenSettingsWindow = false;

protected:
    void CreateTarget() override;
    void BtnStartClick() override;
    void StoreOptions() override;
    void NestedWindowOpens() override;
    void NestedWindowClosed() override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void SpinEditLeftChange();
    void SpinEditWidthChange();
    void BtnSelectAreaClick();
    void ApplicationEvents1StateChange(Qt::ApplicationState state);
    void RegisterTexts();
};

// The open record-area dialog; null while there is none.
extern TFmRecordAreaTip* FmRecordAreaTip;
