#pragma once

#include "lang/text_registration.h"
#include "setup/record_setup.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
struct TOptions;

// What the four record-mode dialogs share: a fixed 338 x 235 client, the target's controls in
// the upper half, the audio input list with Configure and More in the lower half, Start and
// Cancel. The dialog starts from the stored settings of `setup`, writes its choices back and
// saves them whenever it closes; it never refuses to close. UI thread only.
class TFmRecordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 338;
    static constexpr int ClientHeight = 235;

    ~TFmRecordDialog() override;

    // The creation step: the target's part, then the audio list built anew (no row selected).
    void FormCreate();
    // Selects the row that stands for a stored audio input value.
    void SelectOldAudio(const QString& AAudioDevice);
    // The value the selected row stands for (what closing stores in AudioDevices).
    QString SelectedAudioValue() const;
    QStringList AudioRows() const;
    // The same for the second list, "同时录制" (SecondAudioDevices): SelectOldAudio's rule;
    // a value without a row selects its first row, "None".
    void SelectOldSecondAudio(const QString& AAudioDevice);
    QString SelectedSecondAudioValue() const;
    QStringList SecondAudioRows() const;

    QLabel* LabelAudioInputDevices;
    QComboBox* CBAudioDevices;
    QLabel* LabelAlsoRecord;
    // Usable while the first list's row records sound.
    QComboBox* CBSecondAudioDevices;
    QPushButton* BtnConfigure;
    QPushButton* BtnMore;
    QPushButton* BtnStart;
    QPushButton* BtnCancel;

protected:
    TFmRecordDialog(QWidget* owner, const QString& objectName, const TRecordSetup& setup);

    // The target's part of the creation step.
    virtual void CreateTarget() = 0;
    virtual void BtnStartClick() = 0;
    // The close query's first step (the camera stops its probe here).
    virtual void BeforeStore() {}
    // Writes the dialog's own choices besides AudioDevices into `settings`.
    virtual void StoreChoices(TOptions& settings) const { (void)settings; }
    // Around a nested modal window (the settings dialog, the no-audio prompt): the area and
    // window dialogs hide their frame and keep it hidden meanwhile.
    virtual void NestedWindowOpens() {}
    virtual void NestedWindowClosed() {}
    // The no-audio prompt was declined; the lists are rebuilt right after.
    virtual void AudioPromptDeclined() {}

    // The no-audio check of Start: with only the "none" row, asks whether to record without
    // sound. True: go on. False: the creation step has run again and the dialog stays open.
    bool NoAudioCheck();

    // Texts of the shared controls and new row texts of the audio list; called from the
    // dialog's own text applier.
    void ApplySharedTexts();

    void done(int result) override;

    // The area frame, where the program has one.
    void ShowAreaFrame() const;
    void HideAreaFrame() const;

    TTextRegistration FTexts;
    const TRecordSetup FSetup;

private:
    void BtnConfigureClick();
    void BtnMoreClick();
    void BuildAudioList();
    void EnableSecondAudio();
    void FormCloseQuery();

    bool FClosed = false;
};
