/*
 * Puts a modal Qt box on the screen, or passes the same title, text, icon and buttons to a
 * replaceable function. Both entry points ask the shared sink first, so once one is set no box is
 * created here and no caller waits for a click.
 */
#include "widgets/message_box.h"

namespace {

// Built on first use and empty until a test fills it; an empty std::function tests false, which
// selects the real boxes.
TMessageSink& Sink() {
    static TMessageSink sink;
    return sink;
}

} // namespace

void ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                    QMessageBox::Icon icon) {
    if (Sink()) {
        Sink()({title, text, icon, QMessageBox::Ok, QMessageBox::Ok});
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QMessageBox::StandardButton AskQuestion(QWidget* parent, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        QMessageBox::Icon icon) {
    if (Sink())
        return Sink()({title, text, icon, buttons, defaultButton});
    QMessageBox box(icon, title, text, buttons, parent);
    // With NoButton nothing is set, and Qt picks the default button itself.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.exec();
    // A box closed by its close box or Escape answers with its escape button.
    QAbstractButton* clicked = box.clickedButton();
    return clicked ? box.standardButton(clicked)
                   : (buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                            : QMessageBox::No);
}

void SetMessageSinkForTesting(TMessageSink sink) {
    Sink() = std::move(sink);
}
