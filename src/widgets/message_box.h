#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// A modal message box with an OK button. UI thread only.
void ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                    QMessageBox::Icon icon);

// A modal question; returns the button pressed (the escape button's answer when the box is
// closed otherwise: No, or Cancel where offered). UI thread only.
QMessageBox::StandardButton AskQuestion(
    QWidget* parent, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
    QMessageBox::Icon icon = QMessageBox::Question);

// What a message box or question would show.
struct TMessageBoxCall {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
    QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;
};

// Where boxes and questions go instead of a modal box, so that tests need no clicks: the sink
// gets each call and returns the answer (ignored for OK boxes). An empty function restores
// the boxes. UI thread only.
using TMessageSink = std::function<QMessageBox::StandardButton(const TMessageBoxCall& call)>;
void SetMessageSinkForTesting(TMessageSink sink);
