#pragma once

#include <QLineEdit>
#include <QSpinBox>

// A number field that reads like the classic spin edit: Value() is the number typed so far,
// even outside the range, or the minimum while the text is no number; the range is enforced
// when a value is set and again when the field loses the focus. At most four characters can
// be typed unless SetMaxLength says otherwise. Role, name and value reach accessibility
// through QSpinBox. UI thread only.
class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The typed number as it stands; the minimum when the text is no number.
    int Value() const;
    // Sets the value clamped to the range and shows it.
    void SetValue(int value);
    void SetMaxLength(int chars);
    int MaxLength() const;
    // The text field, for typing into it.
    QLineEdit* Edit() const { return lineEdit(); }

Q_SIGNALS:
    // Every change of the text, typed or set (also while the text is out of range).
    void Change();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Puts a typed number back into the range and shows the result.
    void EnforceRange();
    // Whether the key would type a character beyond the length limit.
    bool TypesTooMuch(const QKeyEvent* event) const;

    // Limits typing only: values set by the program may be longer (10000).
    int FMaxLength = 4;
};
