/*
 * Runs the dialog that cuts a segment out of an audio file and saves it as an MP3 ringtone.
 * FFPlayer1 opens and plays the file, and its callbacks fill the time labels, the bar and the spin
 * fields. The spin fields are the only store of the segment's start and end; the rules adjust them
 * and the bar's selection mirrors them. FFEncoder1 then writes the segment to a hidden part file,
 * which is renamed to the chosen name when the cut succeeds. FSpinEditChanging, FRuleRunning and
 * FTrackChanging tell changes made by the window itself from the user's, so that neither rules nor
 * seeks feed back into themselves.
 */
#include "ringtone/fm_ring_make.h"

#include "lang/message_texts.h"
#include "ringtone/ring_make_rules.h"
#include "ringtone/ring_track_bar.h"
#include "widgets/desktop_open.h"
#include "widgets/message_box.h"
#include "widgets/spin_edit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <cstdio>
#include <utility>

namespace {

const QString ProductName = QStringLiteral("Marowen");
const QString TestRingText = QStringLiteral(u"铃声试听");
const QString StopTestText = QStringLiteral(u"停止试听");
const QString PlayText = QStringLiteral(u"播放");
const QString PauseText = QStringLiteral(u"暂停");

constexpr int Border = 8;
constexpr int ClientWidth = 478;
constexpr int ClientHeight = 332;
constexpr int ButtonWidth = 91;
constexpr int SpinWidth = 60;
constexpr int CaptionWidth = 70;
constexpr int UnitWidth = 36;
constexpr int RowHeight = 25;

// The application's title: the program file's name without its extension.
QString ApplicationTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Tells whether the left button is held anywhere in the application, not just on the bar. While it
// is, position reports leave the bar alone and bar changes do not seek.
bool PrimaryButtonDown() {
    return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

void Warn(QWidget* AParent, const QString& AText, const QString& ATitle = ProductName) {
    ShowMessageBox(AParent, ATitle, AText, QMessageBox::Warning);
}

// A name beside ATarget that no file has: hidden, ending in .mp3 as the muxer expects.
QString NewPartFileName(const QString& ATarget) {
    // Staying in the target's folder keeps both names on one file system, which the later rename()
    // needs.
    const QFileInfo target(ATarget);
    for (;;) {
        // The random number is padded to eight hexadecimal digits: "song.mp3" may give
        // ".song.0000beef.part.mp3".
        const QString name = target.dir().filePath(
            QStringLiteral(".%1.%2.part.mp3")
                .arg(target.completeBaseName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // exists() follows links and is false for a dangling one, so links are tested separately;
        // otherwise the cut could be written to wherever the link points.
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

} // namespace

TFmRingMake::TFmRingMake(QString libAVDir, QWidget* parent)
    : QDialog(parent), FLibAVDir(std::move(libAVDir)) {
    setWindowTitle(QStringLiteral(u"Marowen - 手机铃声制作"));
    setFixedSize(ClientWidth + 2 * Border, ClientHeight + 2 * Border);
    const int left = Border;
    const int right = Border + ClientWidth;

    auto label = [this](const QString& AText, int AX, int AY, int AW, int AH = RowHeight) {
        auto* l = new QLabel(AText, this);
        l->setGeometry(AX, AY, AW, AH);
        return l;
    };
    auto button = [this](const QString& AText, int AX, int AY, int AW) {
        auto* b = new QPushButton(AText, this);
        b->setGeometry(AX, AY, AW, RowHeight);
        // In a dialog, Enter presses an auto-default button. Here Enter in a time field has to
        // confirm the number and nothing else.
        b->setAutoDefault(false);
        return b;
    };
    auto navy = [](QLabel* ALabel) {
        QPalette p = ALabel->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));
        ALabel->setPalette(p);
    };

    int y = Border;
    LabelAudioFile = label(QStringLiteral(u"音频文件:"), left, y, 200, 17);
    y += 19;
    EditAudioRing = new QLineEdit(this);
    EditAudioRing->setReadOnly(true);
    EditAudioRing->setGeometry(left, y, ClientWidth - ButtonWidth - 8, RowHeight);
    BtnAudioRing = button(QStringLiteral(u"浏览..."), right - ButtonWidth, y, ButtonWidth);

    y += RowHeight + 20;
    TrackBar1 = new TRingTrackBar(this);
    TrackBar1->setGeometry(left, y, ClientWidth, 28);
    // A provisional range; FFPlayer1FileOpen replaces the maximum with the bar's width once a file
    // is open.
    TrackBar1->setRange(0, 498);
    TrackBar1->setPageStep(6);
    TrackBar1->setSingleStep(1);
    TrackBar1->setTickInterval(6);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->SetSelection(0, 498);
    TrackBar1->SetShowSelRange(false);

    y += 28 + 8;
    LabelPlayTime = label(QStringLiteral("00:00:00.000 / 00:00:00.000"), left, y, 300);
    {
        QPalette p = LabelPlayTime->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        // setColor without a group sets all groups, so the disabled shade has to come after it.
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(200, 110, 110));
        LabelPlayTime->setPalette(p);
    }
    LabelPlayTime->setEnabled(false);
    BtnPlayAudio = button(PlayText, right - ButtonWidth, y, ButtonWidth);

    auto timeRow = [&](int AY, const QString& ACaption, QLabel*& ACaptionLabel, TSpinEdit*& AMin,
                       QLabel*& AMinLabel, TSpinEdit*& ASec, QLabel*& ASecLabel, TSpinEdit*& AMSec,
                       QLabel*& AMSecLabel) {
        // Each field moves x on for the next one. From 8 the caption ends at 78, the fields start
        // at 78, 174 and 270, and the row ends at 366, left of the button at 395.
        int x = left;
        ACaptionLabel = label(ACaption, x, AY, CaptionWidth);
        x += CaptionWidth;
        auto spin = [&](TSpinEdit*& ASpin, int AMax, const QString& AUnit, QLabel*& AUnitLabel) {
            ASpin = new TSpinEdit(this);
            ASpin->setRange(0, AMax);
            ASpin->SetValue(0);
            ASpin->setGeometry(x, AY, SpinWidth, RowHeight);
            x += SpinWidth;
            AUnitLabel = label(AUnit, x, AY, UnitWidth);
            AUnitLabel->setAlignment(Qt::AlignCenter);
            x += UnitWidth;
        };
        // The 99 holds only until a file opens; then the file's own minutes become the limit.
        spin(AMin, 99, QStringLiteral(u"    分    "), AMinLabel);
        spin(ASec, 59, QStringLiteral(u"    秒    "), ASecLabel);
        spin(AMSec, 999, QStringLiteral(u"    毫秒"), AMSecLabel);
    };
    y += RowHeight + 20;
    timeRow(y, QStringLiteral(u"开始时间: "), LabelStartTime, SpinEditStartMin, LabelStartMin,
            SpinEditStartSec, LabelStartSec, SpinEditStartMSec, LabelStartMSec);
    BtnSetStartTime = button(QStringLiteral(u"捕获开始时间"), right - ButtonWidth, y, ButtonWidth);
    y += RowHeight + 16;
    timeRow(y, QStringLiteral(u"结束时间: "), LabelEndTime, SpinEditEndMin, LabelEndMin,
            SpinEditEndSec, LabelEndSec, SpinEditEndMSec, LabelEndMSec);
    BtnSetEndTime = button(QStringLiteral(u"捕获结束时间"), right - ButtonWidth, y, ButtonWidth);

    y += RowHeight + 16;
    LabelRingTime1 = label(QStringLiteral(u"铃声时间: "), left, y, CaptionWidth);
    LabelRingTime2 = label(QStringLiteral("00:00:00.000"), left + CaptionWidth, y, 150);
    navy(LabelRingTime2);
    BtnTestRing = button(TestRingText, right - ButtonWidth, y, ButtonWidth);

    y += RowHeight + 16;
    LabelProgress1 = label(QStringLiteral(u"转换进度: "), left, y, CaptionWidth);
    LabelProgress2 = label(QStringLiteral("0 %"), left + CaptionWidth, y, 80);
    Labelfilesize1 = label(QStringLiteral(u"文件尺寸: "), left + 200, y, CaptionWidth);
    Labelfilesize2 = label(QStringLiteral("0 KB"), left + 200 + CaptionWidth, y, 150);
    navy(LabelProgress2);
    navy(Labelfilesize2);

    const int bottom = Border + ClientHeight - RowHeight;
    BtnMakeRing = button(QStringLiteral(u"开始制作铃声"), left, bottom, 99);
    BtnStopRing = button(QStringLiteral(u"停止制作铃声"), left + 107, bottom, 99);
    BtnViewRingFile = button(QStringLiteral(u"查看铃声文件"), left + 214, bottom, 99);

    // Stays hidden: Open is given this widget although video and display are switched off for the
    // player.
    PanelPlay = new QWidget(this);
    PanelPlay->hide();

    // Without a file only browsing makes sense, so everything that works on a file starts
    // disabled.
    SetEnabledSet(false);
    BtnTestRing->setEnabled(false);
    BtnMakeRing->setEnabled(false);
    BtnStopRing->setEnabled(false);
    BtnViewRingFile->setEnabled(false);

    // Both choosers are held in replaceable function members. Their callers check that one is set
    // and take an empty string as cancelled.
    ChooseAudioFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), AudioFileFilter());
    };
    ChooseRingFile = [this](const QString& AFolder, const QString& AProposed) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDirectory(AFolder);
        dialog.selectFile(AProposed);
        dialog.setNameFilter(QStringLiteral("MP3 (*.mp3)"));
        dialog.setDefaultSuffix(QStringLiteral("mp3"));
        dialog.setSizeGripEnabled(true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };

    FFPlayer1 = std::make_unique<TFFPlayer>();
    FFPlayer1->OnFileOpen = [this](TFFPlayer&, int64_t ADuration, int, int, int, int) {
        FFPlayer1FileOpen(ADuration);
    };
    FFPlayer1->OnPosition = [this](TFFPlayer&, int64_t APosition) { FFPlayer1Position(APosition); };
    FFPlayer1->OnState = [this](TFFPlayer&, TPlayState AState) { FFPlayer1State(AState); };
    FFPlayer1->OnSoundOff = [this](TFFPlayer&, const QString& AReason) {
        FFPlayer1SoundOff(AReason);
    };

    FFEncoder1 = std::make_unique<TFFEncoder>();
    // The encoder's handlers below change widgets, which Qt allows only on the GUI thread.
    FFEncoder1->TriggerEventInMainThread = true;
    FFEncoder1->ThreadPriority = TThreadPriority::Normal;
    FFEncoder1->OnProgress = [this](TFFEncoder&, const TProgressInfo& AInfo) {
        FFEncoder1Progress(AInfo);
    };
    FFEncoder1->OnTerminate = [this](TFFEncoder&, const TTerminateInfo& AInfo) {
        FFEncoder1Terminate(AInfo);
    };

    connect(BtnAudioRing, &QPushButton::clicked, this, &TFmRingMake::BtnAudioRingClick);
    connect(BtnPlayAudio, &QPushButton::clicked, this, &TFmRingMake::BtnPlayAudioClick);
    connect(TrackBar1, &QSlider::valueChanged, this, &TFmRingMake::TrackBar1Change);
    // A drag seeks when the thumb is let go.
    connect(TrackBar1, &QSlider::sliderReleased, this, &TFmRingMake::TrackBar1Change);
    // A change made by the user runs its rule once the value is complete: a number typed
    // when the field is left or Enter is pressed (a rule per keystroke would turn the "1" of
    // "12" into the start), a step of the arrows or a set value at once. The rule runs right
    // after the field has taken the value: a field set again from inside its own change notice
    // would be set back by the spin edit. Changes the window makes itself run no rule.
    auto onChange = [this](TSpinEdit* ASpin, void (TFmRingMake::*ARule)()) {
        ASpin->setKeyboardTracking(false);
        ASpin->installEventFilter(this);
        // The flags have to be tested here, while the value is changing. When the queued call
        // runs, the code that set the fields has already put the flags back, and the rule's own
        // test would let it through.
        connect(ASpin, &QSpinBox::valueChanged, this, [this, ARule] {
            if (!FSpinEditChanging && !FRuleRunning)
                QMetaObject::invokeMethod(this, ARule, Qt::QueuedConnection);
        });
    };
    for (TSpinEdit* s : {SpinEditStartMin, SpinEditStartSec, SpinEditStartMSec})
        onChange(s, &TFmRingMake::SpinEditStartChange);
    for (TSpinEdit* s : {SpinEditEndMin, SpinEditEndSec, SpinEditEndMSec})
        onChange(s, &TFmRingMake::SpinEditEndChange);
    connect(BtnSetStartTime, &QPushButton::clicked, this, &TFmRingMake::BtnSetStartTimeClick);
    connect(BtnSetEndTime, &QPushButton::clicked, this, &TFmRingMake::BtnSetEndTimeClick);
    connect(BtnTestRing, &QPushButton::clicked, this, &TFmRingMake::BtnTestRingClick);
    connect(BtnMakeRing, &QPushButton::clicked, this, &TFmRingMake::BtnMakeRingClick);
    connect(BtnStopRing, &QPushButton::clicked, this, &TFmRingMake::BtnStopRingClick);
    connect(BtnViewRingFile, &QPushButton::clicked, this, &TFmRingMake::BtnViewRingFileClick);
}

TFmRingMake::~TFmRingMake() {
    Teardown();
}

// Accepting, rejecting and closing the dialog all come through here. The player and the encoder
// are gone afterwards, so a dialog object serves for one showing.
void TFmRingMake::done(int r) {
    Teardown();
    QDialog::done(r);
}

// Runs from done() and again from the destructor, so each step has to bear a second call. The
// encoder is stopped before the part file is removed, because until then it may still be writing
// to it.
void TFmRingMake::Teardown() {
    if (FFEncoder1) {
        // The file being cut gets its trailer; no handler of ours runs afterwards.
        FFEncoder1->DetachEvents();
        FFEncoder1->Stop(true);
        FFEncoder1.reset();
    }
    // A cut that did not end: its part goes, any earlier ringtone stays as it was.
    RemovePart();
    FFPlayer1.reset();
}

// Clearing the name makes further calls harmless. The terminate handler uses the same effect:
// after a successful rename it empties the name, and nothing is deleted.
void TFmRingMake::RemovePart() {
    if (!FPartFileName.isEmpty())
        QFile::remove(FPartFileName);
    FPartFileName.clear();
}

// The test, make, stop and view buttons are left out because their state follows other rules. The
// test button, for one, must stay usable while a test has everything here disabled.
void TFmRingMake::SetEnabledSet(bool AEnabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             TrackBar1,        BtnPlayAudio,   LabelStartTime,    SpinEditStartMin, LabelStartMin,
             SpinEditStartSec, LabelStartSec,  SpinEditStartMSec, LabelStartMSec,   BtnSetStartTime,
             LabelEndTime,     SpinEditEndMin, LabelEndMin,       SpinEditEndSec,   LabelEndSec,
             SpinEditEndMSec,  LabelEndMSec,   BtnSetEndTime,     LabelProgress1,   LabelProgress2,
             Labelfilesize1,   Labelfilesize2, LabelRingTime1,    LabelRingTime2})
        w->setEnabled(AEnabled);
}

int64_t TFmRingMake::StartTime() const {
    return RingTimeFromFields(SpinEditStartMin->Value(), SpinEditStartSec->Value(),
                              SpinEditStartMSec->Value());
}

int64_t TFmRingMake::EndTime() const {
    return RingTimeFromFields(SpinEditEndMin->Value(), SpinEditEndSec->Value(),
                              SpinEditEndMSec->Value());
}

void TFmRingMake::SetTimeFields(TSpinEdit* AMin, TSpinEdit* ASec, TSpinEdit* AMSec, int64_t ATime) {
    // The earlier value is restored instead of false, so that a caller which raised the flag
    // around several calls, as FFPlayer1FileOpen does, keeps it raised.
    const bool was = FRuleRunning;
    FRuleRunning = true;
    const TRingTimeFields f = SplitRingTime(ATime);
    // The minutes are a 64-bit count; clamping keeps a huge value from wrapping when it is
    // narrowed to int.
    AMin->SetValue(int(std::min<int64_t>(f.Minutes, INT32_MAX)));
    ASec->SetValue(f.Seconds);
    AMSec->SetValue(f.Milliseconds);
    FRuleRunning = was;
}

void TFmRingMake::SetStartTime(int64_t ATime) {
    SetTimeFields(SpinEditStartMin, SpinEditStartSec, SpinEditStartMSec, ATime);
}

void TFmRingMake::SetEndTime(int64_t ATime) {
    SetTimeFields(SpinEditEndMin, SpinEditEndSec, SpinEditEndMSec, ATime);
}

bool TFmRingMake::ListeningTestRunning() const {
    return FListeningTest;
}

// The buttons' captions say what a click does next.
void TFmRingMake::SetPlaying(bool APlaying) {
    // Follows the states the player reports, not the clicks, so the caption stays right when
    // playback ends by itself.
    FPlaying = APlaying;
    BtnPlayAudio->setText(APlaying ? PauseText : PlayText);
}

// While the segment plays on its own, the segment cannot be edited.
void TFmRingMake::SetListeningTest(bool ARunning) {
    FListeningTest = ARunning;
    BtnTestRing->setText(ARunning ? StopTestText : TestRingText);
    SetEnabledSet(!ARunning);
}

void TFmRingMake::BtnAudioRingClick() {
    const bool was = FSpinEditChanging;
    // Held until the handler returns, the modal file dialog included, so no field change in that
    // time starts a rule. The guard below puts the flag back on each of the return paths.
    FSpinEditChanging = true;
    struct TRestore {
        bool& Flag;
        bool Value;
        ~TRestore() { Flag = Value; }
    } restore{FSpinEditChanging, was};

    // The libraries are loaded on the first use of the button; later clicks find them loaded.
    if (!FFPlayer1->AVLibLoaded() && !FFPlayer1->LoadAVLib(FLibAVDir, true)) {
        Warn(this, FFPlayer1->LastErrMsg(), ApplicationTitle());
        return;
    }
    // Playback stops before the choice is made. Cancelling keeps the earlier file's name and
    // segment in the window.
    FFPlayer1->Stop(false);
    const QString file = ChooseAudioFile ? ChooseAudioFile() : QString();
    if (file.isEmpty())
        return;
    EditAudioRing->setText(file);
    // The player is told to handle sound only, and this has to be set before Open.
    FFPlayer1->DisableAudio = false;
    FFPlayer1->DisableVideo = true;
    FFPlayer1->DisableDisplay = true;
    FFPlayer1->AudioDriver.clear();
    FFPlayer1->VideoDriver.clear();
    if (!FFPlayer1->Open(file, reinterpret_cast<uintptr_t>(PanelPlay), false)) {
        // The player has let the earlier file go: its timeline and buttons would do nothing.
        ForgetAudioFile();
        Warn(this, InterfaceMessage(FFPlayer1->LastErrMsg()));
        return;
    }
    SetEnabledSet(true);
    BtnTestRing->setEnabled(true);
    BtnMakeRing->setEnabled(true);
    LabelProgress2->setText(QStringLiteral("0%"));
    Labelfilesize2->setText(QStringLiteral("0 KB"));
}

void TFmRingMake::ForgetAudioFile() {
    FDuration = 0;
    FDurationStr = RingTimeText(0);
    LabelPlayTime->setText(QStringLiteral("00:00:00.000 / ") + FDurationStr);
    // Moving the bar back to 0 would otherwise count as a user's change and seek in a file that is
    // no longer open.
    FTrackChanging = true;
    TrackBar1->setValue(0);
    TrackBar1->SetShowSelRange(false);
    FTrackChanging = false;
    SetPlaying(false);
    SetEnabledSet(false);
    BtnTestRing->setEnabled(false);
    BtnMakeRing->setEnabled(false);
}

void TFmRingMake::FFPlayer1FileOpen(int64_t ADuration) {
    FPlayedToEnd = false;
    FDuration = ADuration;
    FDurationStr = RingTimeText(ADuration);
    LabelPlayTime->setText(QStringLiteral("00:00:00.000 / ") + FDurationStr);

    // One bar step is about one pixel: a bar 478 wide runs from 0 to 478. The lower bound of 1
    // keeps the range from being empty.
    const int maximum = std::max(TrackBar1->width(), 1);
    // Lowering the maximum can move the value as well, say from 490 to 478, and that change must
    // not seek.
    FTrackChanging = true;
    TrackBar1->setTickInterval(6);
    TrackBar1->setMaximum(maximum);
    TrackBar1->SetSelection(0, maximum);
    TrackBar1->SetShowSelRange(ADuration > 0);

    // The fields are set as one step: the rules would act on half-set values.
    const bool was = FRuleRunning;
    FRuleRunning = true;
    const int minutes = int(std::min<int64_t>(SplitRingTime(ADuration).Minutes, INT32_MAX));
    // The limits go up before the times are set: a file of 125 minutes would not fit a field that
    // still ends at 99.
    SpinEditStartMin->setMaximum(minutes);
    SpinEditEndMin->setMaximum(minutes);
    SetEndTime(ADuration);
    SetStartTime(0);
    FRuleRunning = was;
    LabelRingTime2->setText(RingTimeText(ADuration));

    TrackBar1->setValue(0);
    FTrackChanging = false;
}

void TFmRingMake::FFPlayer1Position(int64_t APosition) {
    // A report of zero or less leaves the label as it is.
    if (APosition > 0)
        LabelPlayTime->setText(RingTimeText(APosition) + QStringLiteral(" / ") + FDurationStr);
    // While the user holds the button the bar is left alone, or each report would pull the thumb
    // away. The flag keeps the bar's move from becoming a seek to the position just reported.
    if (APosition >= 0 && FDuration > 0 && !PrimaryButtonDown()) {
        FTrackChanging = true;
        TrackBar1->setValue(BarPosition(APosition, FDuration, TrackBar1->maximum()));
        FTrackChanging = false;
    }
    // The test ends at the first report at or past the end. With an end at 5.0 s and reports at
    // 4.9 s and 5.1 s, playback stops at 5.1 s.
    if (ListeningTestRunning() && EndTime() <= APosition) {
        FFPlayer1->TogglePause();
        SetListeningTest(false);
    }
}

void TFmRingMake::FFPlayer1State(TPlayState AState) {
    switch (AState) {
    case TPlayState::Play:
    case TPlayState::Resume:
        FPlayedToEnd = false;
        SetPlaying(true);
        break;
    // These states leave FPlayedToEnd alone, so the Stop issued at the end of the file does not
    // erase it.
    case TPlayState::Pause:
    case TPlayState::Step:
    case TPlayState::Stop:
        SetPlaying(false);
        break;
    case TPlayState::End:
        // Remembered because the player is rewound just below: its position then no longer tells
        // that the user heard the file to its end. BtnSetEndTimeClick relies on this.
        FPlayedToEnd = true;
        SetPlaying(false);
        FFPlayer1->Stop(false);
        FFPlayer1->Seek(0, TFFPlayer::SeekBackward | TFFPlayer::SeekAnyFrame, false);
        // A segment that ends with the file may never see a position report at its end.
        if (ListeningTestRunning())
            SetListeningTest(false);
        break;
    }
}

void TFmRingMake::FFPlayer1SoundOff(const QString& AReason) {
    Warn(this, AReason);
}

void TFmRingMake::BtnPlayAudioClick() {
    // The caption is not touched here; it changes when the player reports its new state.
    FFPlayer1->TogglePause();
}

void TFmRingMake::TrackBar1Change() {
    // During a drag the value changes arrive here and are dropped. On release Qt has cleared the
    // slider's down state before it signals, so that one call gets through and seeks once.
    if (FTrackChanging || PrimaryButtonDown() || TrackBar1->isSliderDown())
        return;
    // The user has chosen a new place, so the player's own position counts again when an end time
    // is captured.
    FPlayedToEnd = false;
    FFPlayer1->Seek(BarTime(TrackBar1->value(), TrackBar1->maximum(), FDuration), 0, false);
}

// Both ends are scaled to bar steps against the whole duration, while the label shows the
// segment's length.
void TFmRingMake::ShowSegment(int64_t AStart, int64_t AEnd) {
    const int maximum = TrackBar1->maximum();
    TrackBar1->SetSelection(BarPosition(AStart, FDuration, maximum),
                            BarPosition(AEnd, FDuration, maximum));
    LabelRingTime2->setText(RingTimeText(AEnd - AStart));
}

void TFmRingMake::SpinEditStartChange() {
    if (FSpinEditChanging || FRuleRunning)
        return;
    const TRingSegment before{StartTime(), EndTime()};
    const TRingSegment after = ApplyStartRule(before);
    // The field is rewritten only if the rule moved the time; the bar and the length are refreshed
    // either way, since the user's own edit has changed them.
    if (after.Start != before.Start)
        SetStartTime(after.Start);
    ShowSegment(after.Start, after.End);
}

void TFmRingMake::SpinEditEndChange() {
    if (FSpinEditChanging || FRuleRunning)
        return;
    const TRingSegment before{StartTime(), EndTime()};
    // Unlike the start rule, this one is also given the file's duration.
    const TRingSegment after = ApplyEndRule(before, FDuration);
    if (after.End != before.End)
        SetEndTime(after.End);
    ShowSegment(after.Start, after.End);
}

bool TFmRingMake::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool start = watched == SpinEditStartMin || watched == SpinEditStartSec ||
                           watched == SpinEditStartMSec;
        const bool end =
            watched == SpinEditEndMin || watched == SpinEditEndSec || watched == SpinEditEndMSec;
        // Enter needs a path of its own, because a number confirmed unchanged emits no
        // valueChanged. The filter sees the key before the field does, so the rule is queued to
        // run after the typed text has been taken. The key itself is passed on.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (start || end) &&
            !FSpinEditChanging && !FRuleRunning)
            QMetaObject::invokeMethod(
                this, start ? &TFmRingMake::SpinEditStartChange : &TFmRingMake::SpinEditEndChange,
                Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TFmRingMake::BtnSetStartTimeClick() {
    const TRingSegment s =
        CaptureStart({StartTime(), EndTime()}, FFPlayer1->CurrentPTS(), FDuration);
    // Capturing one end may move the other, so both are written back. The setters suppress the
    // rules, which is why they are called directly once both fields hold their new values.
    SetStartTime(s.Start);
    SetEndTime(s.End);
    SpinEditStartChange();
    SpinEditEndChange();
}

void TFmRingMake::BtnSetEndTimeClick() {
    // At the end of the file the player has been sent back to the start, so its current position
    // would give an end near zero in place of the full duration.
    const int64_t position = FPlayedToEnd ? FDuration : FFPlayer1->CurrentPTS();
    const TRingSegment s = CaptureEnd({StartTime(), EndTime()}, position, FDuration);
    SetEndTime(s.End);
    SetStartTime(s.Start);
    SpinEditStartChange();
    SpinEditEndChange();
}

void TFmRingMake::BtnTestRingClick() {
    // Needed in both directions: a starting test seeks while paused and then resumes from the
    // segment's start, and a stopping test leaves the player paused where it is.
    FFPlayer1->Pause();
    if (!ListeningTestRunning()) {
        SetListeningTest(true);
        FFPlayer1->Seek(StartTime(), 0, false);
        FFPlayer1->Resume();
    } else {
        SetListeningTest(false);
    }
}

void TFmRingMake::BtnMakeRingClick() {
    // The test is checked first because FPlaying is normally set during one too. Pausing alone
    // would leave the test mode on and the fields disabled.
    if (ListeningTestRunning())
        BtnTestRingClick();
    else if (FPlaying)
        BtnPlayAudioClick();

    const QString audio = EditAudioRing->text();
    if (!QFileInfo(audio).isFile()) {
        Warn(this, QStringLiteral(u"音频文件不存在。"));
        return;
    }
    // Refused before the save dialog asks whether to replace a file with it.
    if (EndTime() <= StartTime()) {
        Warn(this, QStringLiteral(u"铃声时间为零，请把结束时间设在开始时间之后。"));
        return;
    }
    const QString proposed = ProposedRingtoneFile(audio);
    // The proposal gives just the file name; the dialog opens in the audio file's own folder.
    const QString out = ChooseRingFile ? ChooseRingFile(QFileInfo(audio).absolutePath(),
                                                        QFileInfo(proposed).fileName())
                                       : QString();
    if (out.isEmpty())
        return;
    // Writing the ringtone over the audio file would destroy the file while it is read.
    if (IsSameFile(out, audio)) {
        Warn(this, QStringLiteral(u"铃声文件不能是音频文件本身，请换一个文件名。"));
        return;
    }
    LOutFileName = out;
    if (!FFEncoder1->LoadAVLib(FLibAVDir, QStringLiteral("MP3"))) {
        Warn(this, InterfaceMessage(FFEncoder1->LastErrMsg()));
        return;
    }
    // Tasks of an earlier cut are dropped, so the list holds just the one added next.
    FFEncoder1->ClearTasks();
    const int task = FFEncoder1->AddTask(audio, TInputOptions());
    if (task < 0) {
        Warn(this, InterfaceMessage(FFEncoder1->LastErrMsg()));
        return;
    }
    // Each time is read once, so that the encoder's options and the progress scale rest on the
    // same numbers.
    const int64_t start = StartTime();
    const int64_t end = EndTime();
    TOutputOptions options;
    options.Options = RingtoneOutputOptions(start, end);
    // The progress handler measures the encoded time against this: the segment's length, not the
    // file's.
    FRingDuration = end - start;
    // Written beside the target and put in its place when complete (the save dialog asked
    // before replacing): a failed, stopped or closed cut leaves an existing ringtone whole.
    FPartFileName = NewPartFileName(LOutFileName);
    // Cleared before the start because the terminate handler refuses to put the file in place
    // while it is set.
    FStopRequested = false;
    if (FFEncoder1->SetOutput(task, FPartFileName, options) < 0) {
        // Taken before RemoveTask, so that the message shown is the one SetOutput left.
        const QString error = FFEncoder1->LastErrMsg();
        FFEncoder1->RemoveTask(task);
        RemovePart();
        Warn(this, error);
        return;
    }
    // The buttons are switched before Start, so that the final report, however soon it comes, has
    // the last word on them.
    BtnMakeRing->setEnabled(false);
    BtnViewRingFile->setEnabled(false);
    BtnStopRing->setEnabled(true);
    FFEncoder1->Preview = false;
    FCutErrorShown = false;
    if (FFEncoder1->Start(1) < 0) {
        BtnMakeRing->setEnabled(true);
        BtnStopRing->setEnabled(false);
        RemovePart();
        Warn(this, InterfaceMessage(FFEncoder1->LastErrMsg()));
    }
}

void TFmRingMake::FFEncoder1Progress(const TProgressInfo& AProgressInfo) {
    LabelProgress2->setText(RingProgressText(AProgressInfo.CurrentDuration, FRingDuration));
    Labelfilesize2->setText(RingFileSizeText(AProgressInfo.CurrentSize));
}

void TFmRingMake::FFEncoder1Terminate(const TTerminateInfo& ATerminateInfo) {
    // A negative index marks the report for the whole run. Reports for a single task skip this
    // block and can only show an error.
    if (ATerminateInfo.TaskIndex < 0) {
        // The part replaces the target only after a finished run without an exception and without
        // a click on stop. In the other cases RemovePart below discards it.
        if (ATerminateInfo.Finished && !ATerminateInfo.Exception && !FStopRequested &&
            !FPartFileName.isEmpty()) {
            // rename() replaces the old ringtone in one step.
            if (std::rename(QFile::encodeName(FPartFileName).constData(),
                            QFile::encodeName(LOutFileName).constData()) == 0)
                FPartFileName.clear();
            else
                Warn(this, QStringLiteral(u"无法写入铃声文件 %1。").arg(LOutFileName));
        }
        // Does nothing after a successful rename, as the name is empty by then. After a failed one
        // it deletes the part, and the old ringtone remains.
        RemovePart();
        BtnMakeRing->setEnabled(true);
        BtnViewRingFile->setEnabled(true);
        BtnStopRing->setEnabled(false);
    }
    // The final report repeats the failed tasks' messages: one box per failure.
    if (ATerminateInfo.Exception && !(ATerminateInfo.TaskIndex < 0 && FCutErrorShown)) {
        // If task 0 fails, its report shows the box and sets this flag, and the final report with
        // index -1 stays silent. An error that only the final report carries is still shown.
        FCutErrorShown = true;
        Warn(this, ATerminateInfo.ExceptionMsg);
    }
}

void TFmRingMake::BtnStopRingClick() {
    BtnStopRing->setEnabled(false);
    // Has to be set before Stop, whose termination report could otherwise pass for a completed
    // cut. The make button comes back with that report, not here.
    FStopRequested = true;
    FFEncoder1->Stop(true);
}

void TFmRingMake::BtnViewRingFileClick() {
    // The name is kept from the last choice, even if that cut failed or the file was deleted
    // since, so the file is looked up again at each click.
    const QFileInfo info(LOutFileName);
    if (!LOutFileName.isEmpty() && info.isFile())
        ShowItemOrSay(this, info.absoluteFilePath(), info.absolutePath(),
                      NoFileManagerText(info.absoluteFilePath()));
}
