/*
 * Lets the user pick the window to record and keeps the area frame around it while the dialog is
 * in use. The handle lives as text in the read-only edit, and EditedHandle turns it back into a
 * number for Start and for the frame. Showing the dialog, activating the program and closing a
 * nested window all bring the frame back through ShowFrameAroundEditedWindow, while the opposite
 * events hide it. Start stores the handle in the settings only after the window and the sound have
 * been checked.
 */
#include "setup/fm_record_window_tip.h"

#include "options/settings_store.h"
#include "platform/window_queries.h"
#include "setup/area_tool_hooks.h"
#include "widgets/message_box.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>

TFmRecordWindowTip::TFmRecordWindowTip(QWidget* owner, const TRecordSetup& setup)
    : TFmRecordDialog(owner, QStringLiteral("FmRecordWindowTip"), setup) {
    LabelWindowHandle = new QLabel(QStringLiteral("Window Handle:"), this);
    LabelWindowHandle->setObjectName(QStringLiteral("LabelWindowHandle"));
    LabelWindowHandle->setGeometry(16, 14, 306, 18);
    LEditWindowHandle = new QLineEdit(this);
    LEditWindowHandle->setObjectName(QStringLiteral("LEditWindowHandle"));
    LEditWindowHandle->setGeometry(16, 34, 306, 24);
    // Read-only stops typing, but setText still works, which is how CreateTarget fills the edit.
    LEditWindowHandle->setReadOnly(true);
    LEditWindowHandle->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    QPalette palette = LEditWindowHandle->palette();
    // The edit takes the button colour as its background, so that it does not look like a field to
    // type in.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    LEditWindowHandle->setPalette(palette);
    LabelWindowHandle->setBuddy(LEditWindowHandle);
    LEditWindowHandle->setAccessibleName(LabelWindowHandle->text());

    BtnSelectWindow = new QPushButton(QStringLiteral("Select Window"), this);
    BtnSelectWindow->setObjectName(QStringLiteral("BtnSelectWindow"));
    BtnSelectWindow->setGeometry(16, 70, 130, 26);
    BtnSelectWindow->setAutoDefault(false);
    // The button is usable only where a picking function was supplied at construction.
    BtnSelectWindow->setEnabled(bool(FSetup.Tools.PickWindow));

    connect(BtnSelectWindow, &QPushButton::clicked, this,
            &TFmRecordWindowTip::BtnSelectWindowClick);
    // The signal comes from the application and not from a widget, as the frame must react when
    // the whole program gains or loses the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &TFmRecordWindowTip::ApplicationEvents1StateChange);

    RegisterTexts();
    FormCreate();
}

TFmRecordWindowTip::~TFmRecordWindowTip() {}

void TFmRecordWindowTip::RegisterTexts() {
    FTexts.Add(TTextStage::RecordWindowDialog, [this](const TTextTable& t) {
        setWindowTitle(
            t.Text(u"MainWindow\\Button\\RecordWindow", QStringLiteral("Record Window")));
        LabelWindowHandle->setText(t.Text(u"MainWindow\\Button\\RecordWindow\\WindowHandle",
                                          QStringLiteral("Window Handle:")));
        LEditWindowHandle->setAccessibleName(LabelWindowHandle->text());
        BtnSelectWindow->setText(t.Text(u"MainWindow\\Button\\RecordWindow\\SelectWindow",
                                        QStringLiteral("Select Window")));
        Msg1 = t.Text(u"MainWindow\\Button\\RecordWindow\\PleaseSelectAWindow",
                      QStringLiteral("Please select a window."));
        Msg2 = t.Text(u"MainWindow\\Button\\RecordWindow\\TheWindowDoseNotExists",
                      QStringLiteral("The window dose not exists. Please select a window again."));
        ApplySharedTexts();
    });
}

// A stored handle can outlive its window, so it is shown only while that window exists; otherwise
// the text is left as it is, which is empty in a new dialog.
void TFmRecordWindowTip::CreateTarget() {
    const int handle = FSetup.Settings.Values().RecordWindowHandle;
    if (IsExistingWindow(handle))
        LEditWindowHandle->setText(QString::number(handle));
}

qint64 TFmRecordWindowTip::EditedHandle() const {
    bool ok = false;
    // An empty text does not parse, so it gives -1 just as letters would; "4660" gives 4660.
    const qint64 handle = LEditWindowHandle->text().toLongLong(&ok);
    return ok ? handle : -1;
}

void TFmRecordWindowTip::ShowFrameAroundEditedWindow() {
    TAreaTools& tools = FSetup.Tools;
    const qint64 handle = EditedHandle();
    // Tested from left to right: the window must exist, the tool must be present before it is
    // called, and the call must succeed. If one of these fails, the frame is hidden, so it never
    // stays around an earlier window.
    if (!IsExistingWindow(handle) || !tools.ShowFrameAroundWindow ||
        !tools.ShowFrameAroundWindow(handle))
        HideAreaFrame();
}

void TFmRecordWindowTip::BtnSelectWindowClick() {
    if (FSetup.Tools.PickWindow)
        FSetup.Tools.PickWindow(*this);
}

void TFmRecordWindowTip::BtnStartClick() {
    if (LEditWindowHandle->text().isEmpty()) {
        ShowMessageBox(this, QStringLiteral("Marowen"), Msg1, QMessageBox::Warning);
        LEditWindowHandle->setFocus();
        return;
    }
    // The window may have been closed since it was picked, so it is looked up again here; an empty
    // edit has had its own message above.
    const qint64 handle = EditedHandle();
    if (!IsExistingWindow(handle)) {
        ShowMessageBox(this, QStringLiteral("Marowen"), Msg2, QMessageBox::Warning);
        LEditWindowHandle->setFocus();
        return;
    }
    if (!NoAudioCheck())
        return;
    // Written before accept, because closing the dialog saves the settings and the handle has to
    // be part of that save.
    FSetup.Settings.Values().RecordWindowHandle = int32_t(handle);
    accept();
}

void TFmRecordWindowTip::NestedWindowOpens() {
    // Set before the nested window appears: its opening can change the application state, and
    // ApplicationEvents1StateChange would otherwise bring the frame back over it.
    OpenSettingsWindow = true;
    HideAreaFrame();
}

void TFmRecordWindowTip::NestedWindowClosed() {
    // The flag holds back only the state handler and not this direct call, so the frame can return
    // before the flag is cleared.
    ShowFrameAroundEditedWindow();
    OpenSettingsWindow = false;
}

void TFmRecordWindowTip::showEvent(QShowEvent* e) {
    TFmRecordDialog::showEvent(e);
    ShowFrameAroundEditedWindow();
}

void TFmRecordWindowTip::hideEvent(QHideEvent* e) {
    TFmRecordDialog::hideEvent(e);
    HideAreaFrame();
}

void TFmRecordWindowTip::ApplicationEvents1StateChange(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        // The program can become active while this dialog is hidden or a nested window is open;
        // the frame stays away in both cases.
        if (!OpenSettingsWindow && isVisible())
            ShowFrameAroundEditedWindow();
    } else {
        HideAreaFrame();
    }
}
