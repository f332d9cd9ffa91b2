#pragma once

#include "setup/area_fields.h"
#include "setup/fm_record_dialog.h"

#include <QRect>

class TSpinEdit;

// The record-area dialog: the rectangle to record in four spin edits, which drive the area
// frame, and the area selection. While it exists, the frame's drag and the selection write into
// its spin edits. UI thread only.
class TFmRecordAreaTip : public TFmRecordDialog, public IAreaFields {
    Q_OBJECT
public:
    TFmRecordAreaTip(QWidget* owner, const TRecordSetup& setup);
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

    void SetAreaTopLeft(int left, int top) override;
    void SetArea(const QRect& area) override;

    // Set while a nested modal window is open; the frame then stays hidden.
    bool OpenSettingsWindow = false;

protected:
    void CreateTarget() override;
    void BtnStartClick() override;
    void StoreChoices(TOptions& settings) const override;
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
