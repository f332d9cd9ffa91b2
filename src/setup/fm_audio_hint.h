#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The prompt shown when the computer offers no sound input: it advises enabling one, opens the
// sound settings, links to the help page, and lets the user record without sound (OK) or go
// back (Cancel). Its texts are fixed; the help page lies below `programDir`. UI thread only.
class TFmAudioHint : public QDialog {
    Q_OBJECT
public:
    TFmAudioHint(QWidget* owner, QString programDir);

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* BtnOpenAudio;
    QLabel* LabelOpenAudio;
    QPushButton* BtnRecord;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BtnOpenAudioClick();
    void LabelOpenAudioClick();

    QString FProgramDir;
};

// Asks whether to record without sound: on the newer system through TFmAudioHint owned by
// `owner`, on the older one through a Yes/No box titled "提示". True to record without sound.
// UI thread only.
bool AskRecordWithoutAudio(QWidget* owner, const QString& programDir);
