/*
 * Hands a message to the sink when one is set and otherwise shows it in a modal box.
 */
#include "app/message_box.h"

namespace {

// Built empty on first use.
TMessageSink& Sink() {
    static TMessageSink sink;
    return sink;
}

} // namespace

void ShowMessageBox(QWidget* parent, const QString& title, const QString& text,
                    QMessageBox::Icon icon) {
    if (Sink()) {
        Sink()(title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void SetMessageSinkForTesting(TMessageSink sink) {
    Sink() = std::move(sink);
}
