/*
 * Lays out two stacked buttons by hand and turns a click into an exec() result. The English
 * captions set at construction stand until the registered function runs with a text table. The
 * main window's FormCloseQuery applies the language between building the dialog and showing it.
 */
#include "app/exit_choice_dialog.h"

#include <QPushButton>

namespace {
constexpr int kDialogBorder = 16;
constexpr int kGap = 16;
} // namespace

TExitChoiceDialog::TExitChoiceDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());
    setFixedSize(FixedWidth, FixedHeight);

    const int width = FixedWidth - 2 * kDialogBorder;
    // 46 pixels: 140 less two borders of 16 and the gap of 16, halved; the lower button then
    // starts at 78.
    const int height = (FixedHeight - 2 * kDialogBorder - kGap) / 2;
    BtnTray = new QPushButton(QStringLiteral("Minimize to Tray"), this);
    BtnTray->setGeometry(kDialogBorder, kDialogBorder, width, height);
    // Otherwise focus on this button would make it the default in place of Exit Program.
    BtnTray->setAutoDefault(false);
    BtnExit = new QPushButton(QStringLiteral("Exit Program"), this);
    BtnExit->setGeometry(kDialogBorder, FixedHeight - kDialogBorder - height, width, height);
    BtnExit->setDefault(true);
    BtnExit->setFocus();

    connect(BtnTray, &QPushButton::clicked, this, [this] { done(ResultNo); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { done(ResultYes); });

    FTexts.Add(TTextStage::ExitDialog, [this](const TTextTable& t) {
        BtnTray->setText(t.Text(u"MainWindow\\Button\\Exit\\MinimizeToTray",
                                QStringLiteral("Minimize to Tray")));
        BtnExit->setText(
            t.Text(u"MainWindow\\Button\\Exit\\ExitProgram", QStringLiteral("Exit Program")));
    });
}
