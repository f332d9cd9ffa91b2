#include "widgets/spin_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(true);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { Q_EMIT Change(); });
}

int TSpinEdit::Value() const {
    bool ok = false;
    const int typed = text().trimmed().toInt(&ok);
    return ok ? typed : minimum();
}

void TSpinEdit::SetValue(int value) {
    value = std::clamp(value, minimum(), maximum());
    const QString before = text();
    // QSpinBox writes its field with the field's signals blocked, so Change is raised here.
    setValue(value);
    // QSpinBox leaves a typed out-of-range text alone when the stored value does not change.
    if (Value() != value || text() != textFromValue(value))
        lineEdit()->setText(textFromValue(value)); // raises Change itself
    else if (text() != before)
        Q_EMIT Change();
}

void TSpinEdit::SetMaxLength(int chars) {
    FMaxLength = chars;
}

int TSpinEdit::MaxLength() const {
    return FMaxLength;
}

bool TSpinEdit::TypesTooMuch(const QKeyEvent* event) const {
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    const QLineEdit* edit = lineEdit();
    return edit->text().size() - edit->selectedText().size() + typed.size() > FMaxLength;
}

// Keys sent to the text field itself.
bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress &&
        TypesTooMuch(static_cast<QKeyEvent*>(event)))
        return true;
    return QSpinBox::eventFilter(watched, event);
}

// Keys typed while the spin edit has the focus; it hands them to the field directly.
void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (TypesTooMuch(event)) {
        event->accept();
        return;
    }
    // Enter leaves the typed text as it stands (QSpinBox would replace a number outside the
    // range) and goes on to the window, whose default button takes it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

QValidator::State TSpinEdit::validate(QString& input, int& pos) const {
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    // A number outside the range may stand until the field is left, as may a half-typed one.
    const QString text = input.trimmed();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isDigit() && !(i == 0 && c == u'-'))
            return QValidator::Invalid;
    }
    return QValidator::Intermediate;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    EnforceRange();
    QSpinBox::focusOutEvent(event);
}

void TSpinEdit::EnforceRange() {
    SetValue(Value());
}
