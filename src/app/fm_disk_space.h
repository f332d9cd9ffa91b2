#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;

// Lets the user pick another store folder: one candidate per volume with its free space,
// plus the current store folder when it is none of them. OK makes the chosen folder (with its
// parents) and sets it as the store folder. UI thread only.
class TFmDiskSpace : public QDialog {
    Q_OBJECT
public:
    explicit TFmDiskSpace(QWidget* owner = nullptr);

    QTreeWidget* ListView1;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

private:
    void FormCreate();
    void BtnOkClick();
};
