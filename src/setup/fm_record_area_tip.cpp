#include "setup/fm_record_area_tip.h"

#include "options/options.h"
#include "setup/area_selection.h"
#include "setup/area_tool_hooks.h"
#include "widgets/spin_edit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

TFmRecordAreaTip* FmRecordAreaTip = nullptr;

namespace {

void ShowFrame() {
    if (AreaTools().ShowFrame)
        AreaTools().ShowFrame();
}

void HideFrame() {
    if (AreaTools().HideFrame)
        AreaTools().HideFrame();
}

} // namespace

TFmRecordAreaTip::TFmRecordAreaTip(QWidget* owner)
    : TFmRecordDialog(owner, QStringLiteral("FmRecordAreaTip")) {
    auto makeRow = [this](const char* labelName, const char* text, const char* editName, int x,
                          int y, int minimum, QLabel*& label) {
        label = new QLabel(QString::fromLatin1(text), this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(x, y + 3, 60, 18);
        auto* edit = new TSpinEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setRange(minimum, 10000);
        edit->setGeometry(x + 62, y, 84, 24);
        edit->setAccessibleName(QString::fromLatin1(text));
        label->setBuddy(edit);
        return edit;
    };
    SpinEditLeft = makeRow("LabelLeft", "Left:", "SpinEditLeft", 16, 14, 0, LabelLeft);
    SpinEditTop = makeRow("LabelTop", "Top:", "SpinEditTop", 176, 14, 0, LabelTop);
    SpinEditWidth = makeRow("LabelWidth", "Width:", "SpinEditWidth", 16, 48, 32, LabelWidth);
    SpinEditHeight = makeRow("LabelHeight", "Height:", "SpinEditHeight", 176, 48, 32, LabelHeight);

    BtnSelectArea = new QPushButton(QStringLiteral("Select Area"), this);
    BtnSelectArea->setObjectName(QStringLiteral("BtnSelectArea"));
    BtnSelectArea->setGeometry(16, 82, 130, 26);
    BtnSelectArea->setAutoDefault(false);
    BtnSelectArea->setEnabled(bool(AreaTools().SelectArea));

    connect(SpinEditLeft, &TSpinEdit::Change, this, &TFmRecordAreaTip::SpinEditLeftChange);
    connect(SpinEditTop, &TSpinEdit::Change, this, &TFmRecordAreaTip::SpinEditLeftChange);
    connect(SpinEditWidth, &TSpinEdit::Change, this, &TFmRecordAreaTip::SpinEditWidthChange);
    connect(SpinEditHeight, &TSpinEdit::Change, this, &TFmRecordAreaTip::SpinEditWidthChange);
    connect(BtnSelectArea, &QPushButton::clicked, this, &TFmRecordAreaTip::BtnSelectAreaClick);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &TFmRecordAreaTip::ApplicationEvents1StateChange);

    RegisterTexts();
    FormCreate();
}

TFmRecordAreaTip::~TFmRecordAreaTip() {
    if (FmRecordAreaTip == this)
        FmRecordAreaTip = nullptr;
}

void TFmRecordAreaTip::RegisterTexts() {
    FTexts.Add(TTextStage::RecordAreaDialog, [this](const TTextTable& t) {
        setWindowTitle(t.Text(u"MainWindow\\Button\\RecordArea", QStringLiteral("Record Area")));
        LabelLeft->setText(
            t.Text(u"MainWindow\\Button\\RecordArea\\Left", QStringLiteral("Left:")));
        LabelTop->setText(t.Text(u"MainWindow\\Button\\RecordArea\\Top", QStringLiteral("Top:")));
        LabelWidth->setText(
            t.Text(u"MainWindow\\Button\\RecordArea\\width", QStringLiteral("Width:")));
        LabelHeight->setText(
            t.Text(u"MainWindow\\Button\\RecordArea\\Height", QStringLiteral("Height:")));
        for (auto [label, edit] : {std::pair{LabelLeft, SpinEditLeft},
                                   {LabelTop, SpinEditTop},
                                   {LabelWidth, SpinEditWidth},
                                   {LabelHeight, SpinEditHeight}})
            edit->setAccessibleName(label->text());
        BtnSelectArea->setText(
            t.Text(u"MainWindow\\Button\\RecordArea\\SelectArea", QStringLiteral("Select Area")));
        ApplySharedTexts();
    });
}

void TFmRecordAreaTip::CreateTarget() {
    const TOptions& o = Options();
    SpinEditLeft->SetValue(o.AreaLeft);
    SpinEditTop->SetValue(o.AreaTop);
    SpinEditWidth->SetValue(o.AreaWidth);
    SpinEditHeight->SetValue(o.AreaHeight);
}

QRect TFmRecordAreaTip::SpinEditRect() const {
    return QRect(SpinEditLeft->Value(), SpinEditTop->Value(), SpinEditWidth->Value(),
                 SpinEditHeight->Value());
}

QRect TFmRecordAreaTip::FrameRect() const {
    return FrameRectAround(SpinEditRect());
}

void TFmRecordAreaTip::SpinEditLeftChange() {
    TAreaTools& tools = AreaTools();
    // While the frame is dragged it writes these values itself.
    if (!tools.MoveFrameTopLeft || (tools.FrameIsDragging && tools.FrameIsDragging()))
        return;
    tools.MoveFrameTopLeft(SpinEditLeft->Value() - FrameRingWidth,
                           SpinEditTop->Value() - FrameRingWidth);
}

void TFmRecordAreaTip::SpinEditWidthChange() {
    if (AreaTools().ResizeFrame)
        AreaTools().ResizeFrame(SpinEditWidth->Value() + 4, SpinEditHeight->Value() + 4);
}

void TFmRecordAreaTip::BtnSelectAreaClick() {
    if (AreaTools().SelectArea)
        AreaTools().SelectArea(*this);
}

// The user's edits and a fresh selection are dropped when the no-audio prompt is declined:
// the creation step refills the spin edits from the options.
void TFmRecordAreaTip::BtnStartClick() {
    if (!NoAudioCheck())
        return;
    accept();
}

void TFmRecordAreaTip::StoreOptions() {
    TOptions& o = Options();
    o.AreaLeft = SpinEditLeft->Value();
    o.AreaTop = SpinEditTop->Value();
    o.AreaWidth = SpinEditWidth->Value();
    o.AreaHeight = SpinEditHeight->Value();
}

void TFmRecordAreaTip::NestedWindowOpens() {
    OpenSettingsWindow = true;
    HideFrame();
}

void TFmRecordAreaTip::NestedWindowClosed() {
    ShowFrame();
    OpenSettingsWindow = false;
}

void TFmRecordAreaTip::showEvent(QShowEvent* e) {
    TFmRecordDialog::showEvent(e);
    ShowFrame();
}

void TFmRecordAreaTip::hideEvent(QHideEvent* e) {
    TFmRecordDialog::hideEvent(e);
    HideFrame();
}

void TFmRecordAreaTip::ApplicationEvents1StateChange(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        if (!OpenSettingsWindow && isVisible())
            ShowFrame();
    } else {
        HideFrame();
    }
}
