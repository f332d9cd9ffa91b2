/*
 * Warns that there is no sound input and asks whether to record without sound.
 * AskRecordWithoutAudio picks the form: a plain Yes/No box on systems before Vista, otherwise the
 * TFmAudioHint dialog, run modally; either way the caller gets one bool. The dialog lays out fixed
 * rows and then shifts them to fit wrapped texts. Its button opens the sound settings and its
 * clickable label opens the help page, and neither of them closes the dialog.
 */
#include "setup/fm_audio_hint.h"

#include "options/help_pages.h"
#include "platform/system_version.h"
#include "setup/sound_settings.h"
#include "widgets/desktop_open.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <utility>

TFmAudioHint::TFmAudioHint(QWidget* owner, QString programDir)
    : QDialog(owner), FProgramDir(std::move(programDir)) {
    setObjectName(QStringLiteral("FmAudioHint"));
    setWindowTitle(QStringLiteral("Marowen"));
    setFixedSize(318, 155);

    Label1 =
        new QLabel(QStringLiteral(u"您的电脑未安装音频设备，可能某些音频设备被系统禁用。"), this);
    Label1->setGeometry(8, 10, 302, 20);
    Label2 = new QLabel(QStringLiteral(u"建议您去开启音频设备，否则录制的视频会没有声音。"), this);
    Label2->setGeometry(8, 32, 302, 20);
    for (QLabel* l : {Label1, Label2})
        l->setWordWrap(true);

    BtnOpenAudio = new QPushButton(QStringLiteral(u"立即开启音频设备"), this);
    BtnOpenAudio->setGeometry(8, 62, 140, 27);
    BtnOpenAudio->setAutoDefault(false);
    LabelOpenAudio = new QLabel(QStringLiteral(u"音频设备开启方法"), this);
    LabelOpenAudio->setGeometry(160, 66, 150, 20);
    LabelOpenAudio->setCursor(Qt::PointingHandCursor);
    LabelOpenAudio->setStyleSheet(QStringLiteral("color: blue;"));
    LabelOpenAudio->setAttribute(Qt::WA_Hover);
    // A QLabel has no clicked signal, so eventFilter turns its mouse events into the click and the
    // hover underline.
    LabelOpenAudio->installEventFilter(this);

    BtnRecord = new QPushButton(QStringLiteral(u"继续录制无音频视频"), this);
    BtnRecord->setGeometry(8, 118, 160, 27);
    // Enter records without sound: the other two buttons have autoDefault off, so focus on them
    // does not take the default role away.
    BtnRecord->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral(u"取消"), this);
    BtnCancel->setGeometry(228, 118, 82, 27);
    BtnCancel->setAutoDefault(false);

    // A line that wraps in a larger font pushes the rows below down instead of being cut off.
    int shift = 0;
    // `shift` gathers the extra height so far. If Label1 needs 36 pixels instead of 20, Label2
    // moves from y 32 to 48; if Label2 needs 36 too, the buttons move down by 32 and the dialog
    // grows from 155 to 187.
    for (QLabel* l : {Label1, Label2}) {
        l->move(l->x(), l->y() + shift);
        const int needed = l->heightForWidth(l->width());
        if (needed > l->height()) {
            shift += needed - l->height();
            l->resize(l->width(), needed);
        }
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{BtnOpenAudio, LabelOpenAudio, BtnRecord, BtnCancel})
        w->move(w->x(), w->y() + shift);
    setFixedSize(width(), height() + shift);

    connect(BtnOpenAudio, &QPushButton::clicked, this, &TFmAudioHint::BtnOpenAudioClick);
    // These two results are what AskRecordWithoutAudio reads from exec; Esc and the title bar's
    // close button count as reject.
    connect(BtnRecord, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFmAudioHint::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    QApplication::beep();
}

bool TFmAudioHint::eventFilter(QObject* watched, QEvent* e) {
    if (watched == LabelOpenAudio) {
        QFont font = LabelOpenAudio->font();
        switch (e->type()) {
        case QEvent::Enter:
            font.setUnderline(true);
            LabelOpenAudio->setFont(font);
            break;
        case QEvent::Leave:
            font.setUnderline(false);
            LabelOpenAudio->setFont(font);
            break;
        // Acts on release, and only for the left button, but swallows the release of every button.
        // Enter and Leave still go on to the base class.
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                LabelOpenAudioClick();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFmAudioHint::BtnOpenAudioClick() {
    OpenSoundSettings(this);
}

// A failed browser start is not reported.
void TFmAudioHint::LabelOpenAudioClick() {
    const QUrl page = SoundInputHelpUrl(FProgramDir, UserStateFile());
    OpenOrSay(this, page, NoBrowserText(page.toDisplayString()));
}

bool AskRecordWithoutAudio(QWidget* owner, const QString& programDir) {
    // Only an explicit Yes counts as consent here.
    if (!IsVistaOrLater()) {
        return AskQuestion(owner, QStringLiteral(u"提示"),
                           QStringLiteral(u"您的电脑没有音频设备，是否继续录制无音频的视频？"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
                           QMessageBox::Warning) == QMessageBox::Yes;
    }
    TFmAudioHint hint(owner, programDir);
    return hint.exec() == QDialog::Accepted;
}
