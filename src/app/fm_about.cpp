/*
 * Builds a modal information window entirely in its constructor: icon on the left, texts beside
 * it, OK below. The layouts decide the size, unlike the hand-placed dialogs of the program. OK and
 * the close box both just end exec(), and no option is read or changed.
 */
#include "app/fm_about.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFmAbout::TFmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral(u"关于"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto* icon = new QLabel(this);
    // Comes after the parent's icon was taken over; without a parent, windowIcon() falls back to
    // the application's icon.
    icon->setPixmap(windowIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto* name = new QLabel(QStringLiteral("Marowen"), this);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* version = new QLabel(QStringLiteral(u"版本 7.0"), this);
    auto* about =
        new QLabel(QStringLiteral(u"屏幕录像软件：录制区域、窗口、全屏幕或摄像头。"), this);

    auto* licence =
        new QLabel(QStringLiteral(u"本程序是自由软件，按 GNU 通用公共许可证第 3 版"
                                  u"或（由您选择）任何更新的版本发布，不提供任何担保。"),
                   this);
    licence->setObjectName(QStringLiteral("LblLicence"));
    licence->setWordWrap(true);
    // A wrapping label can be squeezed into a narrow column, so the width needs a lower limit.
    licence->setMinimumWidth(260);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addSpacing(8);
    texts->addWidget(about);
    texts->addWidget(licence);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    BtnOk = new QPushButton(QStringLiteral(u"确定"), this);
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // Ties the window to the layout's size hint, so it fits longer texts or larger fonts and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
