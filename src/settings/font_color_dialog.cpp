/*
 * Puts Qt's font picker and a colour button into one modal dialog. The constructor seeds both from
 * the caller's font and colour, and the answers are read through SelectedFont and SelectedColor. A
 * flag kept beside the colour tells a choice from the initial value, so an untouched colour is
 * reported as no answer at all.
 */
#include "settings/font_color_dialog.h"

#include "lang/public_texts.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TFontColorDialog::TFontColorDialog(const QFont& font, const QColor& color, QWidget* parent)
    : QDialog(parent), FColor(color) {
    setWindowTitle(QStringLiteral(u"字体"));
    setModal(true);

    // Embedded as a part of this dialog: no window and no buttons of its own.
    FontPart = new QFontDialog(this);
    FontPart->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A QDialog is a window of its own even when it has a parent; the Qt::Widget flag makes it a
    // plain child that the layout below can place.
    FontPart->setWindowFlags(Qt::Widget);
    FontPart->setCurrentFont(font);

    auto* colorLabel = new QLabel(QStringLiteral(u"颜色:"), this);
    BtnColor = new QPushButton(this);
    BtnColor->setAccessibleName(QStringLiteral(u"颜色"));
    colorLabel->setBuddy(BtnColor);
    connect(BtnColor, &QPushButton::clicked, this, &TFontColorDialog::BtnColorClick);
    ShowColor();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(PublicTexts.Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(PublicTexts.Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(BtnColor);
    colorRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FontPart);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
}

QFont TFontColorDialog::SelectedFont() const {
    return FontPart->currentFont();
}

void TFontColorDialog::BtnColorClick() {
    const QColor chosen = QColorDialog::getColor(FColor, this);
    // Cancelling yields an invalid colour. Colour and flag then stay as they are, so an earlier
    // choice survives a later cancel.
    if (!chosen.isValid())
        return;
    FColor = chosen;
    FColorChosen = true;
    ShowColor();
}

// A swatch of the colour, with its name for those who cannot see it.
void TFontColorDialog::ShowColor() {
    QPixmap swatch(40, 14);
    swatch.fill(FColor);
    BtnColor->setIcon(QIcon(swatch));
    BtnColor->setIconSize(swatch.size());
    BtnColor->setText(FColor.name());
}
