#pragma once

#include "media/ff_encoder.h"
#include "media/ff_player.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TRingTrackBar;
class TSpinEdit;

// The ringtone maker: plays an audio file, lets the user choose a segment (typed, or captured
// from the play position), plays the segment alone, and cuts it into a 320 kb/s stereo MP3
// with the encoder, whose libraries lie in `libAVDir`. The player's and the encoder's events
// come on the UI thread. UI thread only.
class TFmRingMake : public QDialog {
    Q_OBJECT
public:
    explicit TFmRingMake(QString libAVDir, QWidget* parent = nullptr);
    // Stops the encoder (the file being cut is closed properly) and the player first.
    ~TFmRingMake() override;

    // The file dialogs; tests replace them. The open dialog returns the chosen audio file,
    // the save dialog the ringtone file (AFolder and AProposed: where it starts); empty when
    // cancelled.
    std::function<QString()> ChooseAudioFile;
    std::function<QString(const QString& AFolder, const QString& AProposed)> ChooseRingFile;

    // Controls, by the names the program uses for them.
    QLabel* LabelAudioFile;
    QLineEdit* EditAudioRing;
    QPushButton* BtnAudioRing;
    TRingTrackBar* TrackBar1;
    QLabel* LabelPlayTime;
    QPushButton* BtnPlayAudio;
    QLabel* LabelStartTime;
    TSpinEdit* SpinEditStartMin;
    QLabel* LabelStartMin;
    TSpinEdit* SpinEditStartSec;
    QLabel* LabelStartSec;
    TSpinEdit* SpinEditStartMSec;
    QLabel* LabelStartMSec;
    QPushButton* BtnSetStartTime;
    QLabel* LabelEndTime;
    TSpinEdit* SpinEditEndMin;
    QLabel* LabelEndMin;
    TSpinEdit* SpinEditEndSec;
    QLabel* LabelEndSec;
    TSpinEdit* SpinEditEndMSec;
    QLabel* LabelEndMSec;
    QPushButton* BtnSetEndTime;
    QLabel* LabelRingTime1;
    QLabel* LabelRingTime2;
    QPushButton* BtnTestRing;
    QLabel* LabelProgress1;
    QLabel* LabelProgress2;
    QLabel* Labelfilesize1;
    QLabel* Labelfilesize2;
    QPushButton* BtnMakeRing;
    QPushButton* BtnStopRing;
    QPushButton* BtnViewRingFile;
    QWidget* PanelPlay;

    // The components (null after the teardown).
    std::unique_ptr<TFFPlayer> FFPlayer1;
    std::unique_ptr<TFFEncoder> FFEncoder1;

    int64_t Duration() const { return FDuration; }
    // The file the running cut writes: a hidden name beside the ringtone, put in its place only
    // when the cut is complete; empty when no cut runs.
    QString PartFileName() const { return FPartFileName; }
    int64_t RingDuration() const { return FRingDuration; }
    QString OutFileName() const { return LOutFileName; }
    // The segment as the spin edits hold it.
    int64_t StartTime() const;
    int64_t EndTime() const;
    // Sets a time's three fields as one step (the change rules do not run).
    void SetStartTime(int64_t ATime);
    void SetEndTime(int64_t ATime);
    bool ListeningTestRunning() const;

    // Handlers, public so that tests can raise the components' events.
    void BtnAudioRingClick();
    void FFPlayer1FileOpen(int64_t ADuration);
    void FFPlayer1Position(int64_t APosition);
    void FFPlayer1State(TPlayState AState);
    void FFPlayer1SoundOff(const QString& AReason);
    void BtnPlayAudioClick();
    void TrackBar1Change();
    // Back to the state without an audio file, after one failed to open.
    void ForgetAudioFile();
    void SpinEditStartChange();
    void SpinEditEndChange();
    void BtnSetStartTimeClick();
    void BtnSetEndTimeClick();
    void BtnTestRingClick();
    void BtnMakeRingClick();
    void FFEncoder1Progress(const TProgressInfo& AProgressInfo);
    void FFEncoder1Terminate(const TTerminateInfo& ATerminateInfo);
    void BtnStopRingClick();
    void BtnViewRingFileClick();

    // Closing ends playback and the cut before the window goes.
    void done(int r) override;

protected:
    // Enter in a time field applies its rule.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FLibAVDir;
    // The player plays (not paused or stopped); the segment plays on its own.
    bool FPlaying = false;
    // Playback ran to the end of the file (the player rewound to its start) and nothing has
    // moved it since: a captured end is the file's end.
    bool FPlayedToEnd = false;
    bool FListeningTest = false;

    void SetPlaying(bool APlaying);
    void SetListeningTest(bool ARunning);
    void SetEnabledSet(bool AEnabled);
    void SetTimeFields(TSpinEdit* AMin, TSpinEdit* ASec, TSpinEdit* AMSec, int64_t ATime);
    void ShowSegment(int64_t AStart, int64_t AEnd);
    void Teardown();
    void RemovePart();

    int64_t FDuration = 0;
    QString FDurationStr;
    int64_t FRingDuration = 0;
    bool FTrackChanging = false;
    bool FSpinEditChanging = false;
    bool FRuleRunning = false; // a rule or capture is writing the fields
    QString LOutFileName;
    QString FPartFileName;
    bool FStopRequested = false;
    bool FCutErrorShown = false;
};
