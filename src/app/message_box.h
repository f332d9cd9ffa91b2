#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// A modal message box with an OK button. UI thread only.
void ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                    QMessageBox::Icon icon);

// Where messages go instead of a modal box, so that tests need no clicks; an empty function
// restores the box. UI thread only.
using TMessageSink = std::function<void(const QString& title, const QString& text)>;
void SetMessageSinkForTesting(TMessageSink sink);
