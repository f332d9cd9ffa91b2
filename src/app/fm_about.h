#pragma once

#include <QDialog>

class QPushButton;

// The About window: product name, version and an OK button.
class TFmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFmAbout(QWidget* parent = nullptr);

    QPushButton* BtnOk;
};
