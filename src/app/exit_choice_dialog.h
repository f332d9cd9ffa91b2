#pragma once

#include "lang/text_registration.h"

#include <QDialog>

class QPushButton;

// The exit choice asked when the main window closes: Minimize to Tray (result No) or Exit
// Program (result Yes, the default button); the close box gives Cancel. 190 by 140 pixels,
// centred on its owner. UI thread only.
class TExitChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // exec()'s results.
    enum TResult { ResultCancel = QDialog::Rejected, ResultNo = 10, ResultYes = 11 };

    static constexpr int FixedWidth = 190;
    static constexpr int FixedHeight = 140;

    explicit TExitChoiceDialog(QWidget* parent = nullptr);

    QPushButton* BtnTray;
    QPushButton* BtnExit;

private:
    TTextRegistration FTexts;
};
