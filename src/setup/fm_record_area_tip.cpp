/*
 * Lets the user choose the screen rectangle to record, keeping four spin edits and an on-screen
 * frame in step. Edits go out to the frame through the hooks in FSetup.Tools, each tested before
 * its call. A frame drag or a selection comes back through SetAreaTopLeft and SetArea, for which
 * the dialog registers itself as target until it is destroyed. The frame also follows the dialog's
 * visibility, the application's activation and nested windows. Closing writes the edits into the
 * options.
 */
#include "setup/fm_record_area_tip.h"

#include "options/settings_store.h"
#include "setup/area_selection.h"
#include "setup/area_tool_hooks.h"
#include "widgets/screen_geometry.h"
#include "widgets/spin_edit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

TFmRecordAreaTip::TFmRecordAreaTip(QWidget* owner, const TRecordSetup& setup)
    : TFmRecordDialog(owner, QStringLiteral("FmRecordAreaTip"), setup) {
    // Builds one label and edit pair at fixed offsets. With x 16 the edit spans 78 to 162, which
    // keeps clear of the second column at 176. The minimum is 0 for a position and 32 for a size;
    // the maximum is 10000 for both.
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
    // Without a selection hook the button stays disabled; its click handler tests the hook again.
    BtnSelectArea->setEnabled(bool(FSetup.Tools.SelectArea));

    // Left and Top share a handler because the frame is moved by both coordinates at once; Width
    // and Height share one for the same reason.
    connect(SpinEditLeft, &TSpinEdit::Change, this, &TFmRecordAreaTip::SpinEditLeftChange);
    connect(SpinEditTop, &TSpinEdit::Change, this, &TFmRecordAreaTip::SpinEditLeftChange);
    connect(SpinEditWidth, &TSpinEdit::Change, this, &TFmRecordAreaTip::SpinEditWidthChange);
    connect(SpinEditHeight, &TSpinEdit::Change, this, &TFmRecordAreaTip::SpinEditWidthChange);
    connect(BtnSelectArea, &QPushButton::clicked, this, &TFmRecordAreaTip::BtnSelectAreaClick);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &TFmRecordAreaTip::ApplicationEvents1StateChange);

    RegisterTexts();
    // Must follow the creation of the spin edits, since it calls CreateTarget, which writes to
    // them. Registering as target comes last, so that outside writes find the edits already
    // loaded.
    FormCreate();
    SetAreaFieldsTarget(this);
}

TFmRecordAreaTip::~TFmRecordAreaTip() {
    // Another dialog may have become the target meanwhile; clearing it without this test would cut
    // that one off.
    if (AreaFieldsTarget() == this)
        SetAreaFieldsTarget(nullptr);
}

void TFmRecordAreaTip::SetAreaTopLeft(int left, int top) {
    SpinEditLeft->SetValue(left);
    SpinEditTop->SetValue(top);
}

void TFmRecordAreaTip::SetArea(const QRect& area) {
    SpinEditLeft->SetValue(area.left());
    SpinEditTop->SetValue(area.top());
    SpinEditWidth->SetValue(area.width());
    SpinEditHeight->SetValue(area.height());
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
        // The accessible names repeat the translated labels, so they have to be set after the
        // labels' texts.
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
    const TOptions& o = FSetup.Settings.Values();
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
    TAreaTools& tools = FSetup.Tools;
    // While the frame is dragged it writes these values itself.
    if (!tools.MoveFrameTopLeft || (tools.FrameIsDragging && tools.FrameIsDragging()))
        return;
    // The frame's corner lies one ring width up and left of the area: with a ring of 2 pixels, an
    // area at 100, 50 puts the frame at 98, 48.
    tools.MoveFrameTopLeft(SpinEditLeft->Value() - FrameRingWidth,
                           SpinEditTop->Value() - FrameRingWidth);
}

// The 4 is a ring of 2 pixels on both sides, so an area of 640 by 480 gets a frame of 644 by 484.
// It has to agree with FrameRingWidth and FrameRect.
void TFmRecordAreaTip::SpinEditWidthChange() {
    if (FSetup.Tools.ResizeFrame)
        FSetup.Tools.ResizeFrame(SpinEditWidth->Value() + 4, SpinEditHeight->Value() + 4);
}

void TFmRecordAreaTip::BtnSelectAreaClick() {
    if (FSetup.Tools.SelectArea)
        FSetup.Tools.SelectArea(*this);
}

// The user's edits and a fresh selection are dropped when the no-audio prompt is declined:
// the creation step refills the spin edits from the options.
void TFmRecordAreaTip::BtnStartClick() {
    if (!NoAudioCheck())
        return;
    // What lies off the screen would be recorded black, and the toolbar with it.
    const QRect onScreen = AreaOnScreen(SpinEditRect(), ScreenPixelRect());
    // The correction has to reach the spin edits before accept, because closing reads the area
    // back from them in StoreChoices.
    if (onScreen != SpinEditRect())
        SetArea(onScreen);
    accept();
}

// Runs on Cancel as well as on OK, since the base class stores the choices whatever the result is.
void TFmRecordAreaTip::StoreChoices(TOptions& o) const {
    o.AreaLeft = SpinEditLeft->Value();
    o.AreaTop = SpinEditTop->Value();
    o.AreaWidth = SpinEditWidth->Value();
    o.AreaHeight = SpinEditHeight->Value();
}

// While the flag is set, ApplicationEvents1StateChange does not bring the frame back when the user
// switches away and returns with the nested window still open.
void TFmRecordAreaTip::NestedWindowOpens() {
    OpenSettingsWindow = true;
    HideAreaFrame();
}

void TFmRecordAreaTip::NestedWindowClosed() {
    ShowAreaFrame();
    OpenSettingsWindow = false;
}

void TFmRecordAreaTip::showEvent(QShowEvent* e) {
    TFmRecordDialog::showEvent(e);
    ShowAreaFrame();
}

void TFmRecordAreaTip::hideEvent(QHideEvent* e) {
    TFmRecordDialog::hideEvent(e);
    HideAreaFrame();
}

// Any state but active hides the frame, so it does not stay over other programs. Showing it again
// needs a visible dialog, since this signal also arrives while the dialog exists but is hidden.
void TFmRecordAreaTip::ApplicationEvents1StateChange(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        if (!OpenSettingsWindow && isVisible())
            ShowAreaFrame();
    } else {
        HideAreaFrame();
    }
}
