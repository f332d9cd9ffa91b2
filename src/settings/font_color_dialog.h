#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <optional>

class QFontDialog;
class QPushButton;

// Qt's font dialog (face, style, size, underline, strike-out) with a colour choice beside it,
// the effects a watermark font stores. UI thread only.
class TFontColorDialog : public QDialog {
    Q_OBJECT
public:
    TFontColorDialog(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QFont SelectedFont() const;
    // The colour, when the user chose one.
    std::optional<QColor> SelectedColor() const {
        return FColorChosen ? std::optional(FColor) : std::nullopt;
    }

    QFontDialog* FontPart;
    QPushButton* BtnColor;

private:
    void BtnColorClick();
    void ShowColor();

    QColor FColor;
    bool FColorChosen = false;
};
