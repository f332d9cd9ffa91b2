#pragma once

#include "lang/text_registration.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The recording-completed window: the file's name and folder, Play, View File and Cancel.
// Created, shown modally (centred on its owner) and destroyed by the main window after each
// recording that ended without an error. View File falls back to `storeDir` when the file is
// gone. UI thread only.
class TCompletionWindow : public QDialog {
    Q_OBJECT
public:
    TCompletionWindow(const QString& fileName, const QString& storeDir, QWidget* parent = nullptr);

    QLabel* LabelCompleted;
    QLabel* LabelFileName0;
    QLabel* LabelFileName;
    QLabel* LabelStoreFolder0;
    QLabel* LabelStoreFolder;
    QFrame* Separator;
    QPushButton* BtnPlay;
    QPushButton* BtnViewFile;
    QPushButton* BtnCancel;

    // The store folder as a whole; the label shows it shortened in the middle when too long.
    QString StoreFolder() const { return FStoreFolder; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void CreateControls();
    void RegisterTexts();
    void FormCreate();
    void ShowStoreFolder();
    void BtnPlayClick();
    void BtnViewFileClick();

    TTextRegistration FTexts;
    QString FFileName;
    QString FStoreDir;
    QString FStoreFolder;
};
