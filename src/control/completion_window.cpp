/*
 * Shows a modal dialog of fixed size with a finished recording's name and folder, and buttons to
 * play it or show it in the file manager. The constructor creates the controls first, because the
 * text registration takes references to them, and fills in the name and folder last. Playing and
 * viewing leave the dialog open; Cancel rejects it.
 */
#include "control/completion_window.h"

#include "lang/public_texts.h"
#include "lang/text_lines.h"
#include "widgets/desktop_open.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

constexpr int kBorder = 8;
constexpr int kClientWidth = 338;
constexpr int kClientHeight = 228;
// 338 less a border of 8 on both sides: 322 pixels for labels and separator.
constexpr int kInnerWidth = kClientWidth - 2 * kBorder;
constexpr int kTitleHeight = 48;
constexpr int kLabelHeight = 26;
constexpr int kCompletionButtonWidth = 75;
constexpr int kCompletionButtonHeight = 25;
constexpr int kButtonGap = 8;

const QColor kBlue(0, 0, 255);

} // namespace

TCompletionWindow::TCompletionWindow(const QString& fileName, const QString& storeDir,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FFileName(fileName), FStoreDir(storeDir) {
    setWindowTitle(QStringLiteral("Marowen"));
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    CreateControls();
    RegisterTexts();
    FormCreate();
}

void TCompletionWindow::CreateControls() {
    int y = kBorder;
    // `y` is captured by reference, so each call places its label directly below the previous one.
    // After the title and four labels it stands at 8 + 48 + 4 * 26 = 160.
    auto makeLabel = [this, &y](const QString& text, int height) {
        auto* label = new QLabel(text, this);
        label->setGeometry(kBorder, y, kInnerWidth, height);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        y += height;
        return label;
    };
    LabelCompleted = makeLabel(
        QStringLiteral("The recording is completed. Thank you for your use!"), kTitleHeight);
    QFont bold = LabelCompleted->font();
    bold.setBold(true);
    LabelCompleted->setFont(bold);
    LabelCompleted->setWordWrap(true);
    LabelFileName0 = makeLabel(QStringLiteral("File Name:"), kLabelHeight);
    LabelFileName = makeLabel(QString(), kLabelHeight);
    LabelStoreFolder0 = makeLabel(QStringLiteral("Store Folder:"), kLabelHeight);
    LabelStoreFolder = makeLabel(QString(), kLabelHeight);
    // Only the two labels with values are blue and can be selected with the mouse for copying;
    // their captions stay plain.
    for (QLabel* label : {LabelFileName, LabelStoreFolder}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, kBlue);
        label->setPalette(p);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    const int buttonTop = kClientHeight - kBorder - kCompletionButtonHeight;
    Separator = new QFrame(this);
    Separator->setFrameShape(QFrame::HLine);
    Separator->setFrameShadow(QFrame::Sunken);
    // Centres the 2-pixel line between the labels and the buttons: with y = 160 and buttonTop =
    // 195 its top is 160 + 17 - 1 = 176.
    Separator->setGeometry(kBorder, y + (buttonTop - y) / 2 - 1, kInnerWidth, 2);

    // Buttons are laid out from right to left, each call moving x by 83: Cancel at 255, View File
    // at 172, Play at 89.
    int x = kClientWidth - kBorder - kCompletionButtonWidth;
    auto makeButton = [this, &x, buttonTop](const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setGeometry(x, buttonTop, kCompletionButtonWidth, kCompletionButtonHeight);
        x -= kCompletionButtonWidth + kButtonGap;
        return button;
    };
    BtnCancel = makeButton(QStringLiteral("Cancel"));
    BtnViewFile = makeButton(QStringLiteral("View File"));
    BtnPlay = makeButton(QStringLiteral("Play"));
    BtnPlay->setDefault(true);
    BtnPlay->setFocus();
    // Set explicitly because the creation order runs against the order on screen; Tab goes from
    // Play to View File to Cancel.
    setTabOrder(BtnPlay, BtnViewFile);
    setTabOrder(BtnViewFile, BtnCancel);

    connect(BtnPlay, &QPushButton::clicked, this, &TCompletionWindow::BtnPlayClick);
    connect(BtnViewFile, &QPushButton::clicked, this, &TCompletionWindow::BtnViewFileClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Needs the controls to exist. The callback at the end covers the window title and Cancel, which
// have no line in the list; Cancel takes its text from the shared PublicTexts.
void TCompletionWindow::RegisterTexts() {
    AddTextLines(
        FTexts, TTextStage::CompletedWindow,
        {
            {u"CompletedWindow\\RecordingIsCompleted",
             u"The recording is completed. Thank you for your use!", TextOf(LabelCompleted)},
            {u"CompletedWindow\\FileName", u"File Name:", TextOf(LabelFileName0)},
            {u"CompletedWindow\\StoreFolder", u"Store Folder:", TextOf(LabelStoreFolder0)},
            {u"CompletedWindow\\Play", u"Play", TextOf(BtnPlay)},
            {u"CompletedWindow\\ViewFile", u"View File", TextOf(BtnViewFile)},
        },
        [this](const TTextTable&) {
            setWindowTitle(QStringLiteral("Marowen"));
            BtnCancel->setText(PublicTexts.Cancel);
        });
}

void TCompletionWindow::FormCreate() {
    const QFileInfo file(FFileName);
    LabelFileName->setText(file.fileName());
    // The folder shown is taken from the file's own path, not from FStoreDir, which serves only as
    // the fallback for View File.
    FStoreFolder = file.path();
    ShowStoreFolder();
}

// A long path is shortened in the middle so that its start and end stay readable; the tooltip has
// it in full. FStoreFolder keeps the whole path, so a repeated call starts from the full text
// again.
void TCompletionWindow::ShowStoreFolder() {
    const QFontMetrics metrics(LabelStoreFolder->font());
    LabelStoreFolder->setText(
        metrics.elidedText(FStoreFolder, Qt::ElideMiddle, LabelStoreFolder->width()));
    LabelStoreFolder->setToolTip(FStoreFolder);
}

void TCompletionWindow::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // The shortened text was measured with the old font and could be cut off or needlessly short
    // with the new one.
    if (e->type() == QEvent::FontChange)
        ShowStoreFolder();
}

// Opens the recording with the desktop's program for its type; the window stays open.
void TCompletionWindow::BtnPlayClick() {
    // With an empty file name the click does nothing.
    if (!FFileName.isEmpty())
        OpenOrSay(this, QUrl::fromLocalFile(FFileName), NoPlayerText(FFileName));
}

// The recording selected in the file manager, or the store folder when it is gone.
void TCompletionWindow::BtnViewFileClick() {
    ShowItemOrSay(this, FFileName, FStoreDir, NoFileManagerText(FFileName));
}
