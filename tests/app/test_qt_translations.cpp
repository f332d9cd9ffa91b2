#include "app/qt_translations.h"
#include "settings/font_color_dialog.h"
#include "widgets/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Qt's own texts once the program has installed Qt's translations; each test removes them
// again, so that nothing else in the process sees them.
class QtTranslations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InstallQtTranslations())
            << "qtbase_zh_CN.qm not found (qt6-translations-l10n; scripts/setup)";
    }
    void TearDown() override {
        qDeleteAll(
            QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
    }
};

// The title and the texts of a window's buttons and labels, each followed by "|".
QString ButtonAndLabelTexts(const QWidget& AWindow) {
    QString texts = AWindow.windowTitle() + u'|';
    for (const QWidget* child : AWindow.findChildren<QWidget*>()) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(child))
            texts += button->text() + u'|';
        else if (const auto* label = qobject_cast<const QLabel*>(child))
            texts += label->text() + u'|';
    }
    return texts;
}

// A Yes/No question (the disk-space warning asks one) shows Qt's Chinese button texts.
TEST_F(QtTranslations, QuestionButtonsAreChinese) {
    QString yes, no, title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
        ASSERT_NE(box->button(QMessageBox::No), nullptr);
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        title = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(AskQuestion(nullptr, u"提示"_s, u"磁盘空间不足，是否继续？"_s), QMessageBox::No);
    EXPECT_EQ(title, u"提示"_s);
    EXPECT_EQ(yes, u"是(&Y)"_s);
    EXPECT_EQ(no, u"否(&N)"_s);
}

// Qt's dialogs the program opens show Chinese labels and buttons, and none of the English ones
// (Qt's texts, and the font and colour window's own).
TEST_F(QtTranslations, DialogsAreChinese) {
    struct TCase {
        const char* What;
        std::function<std::unique_ptr<QWidget>()> Make;
        QStringList Chinese;
        QStringList English;
    };
    const TCase cases[] = {
        {"file dialog",
         [] {
             auto d = std::make_unique<QFileDialog>();
             d->setOption(QFileDialog::DontUseNativeDialog);
             return std::unique_ptr<QWidget>(std::move(d));
         },
         {u"文件名称(&N)："_s, u"取消|"_s},
         {u"File &name:"_s, u"Cancel|"_s}},
        {"font dialog (the settings' font and colour window)",
         [] {
             return std::unique_ptr<QWidget>(
                 std::make_unique<TFontColorDialog>(QFont(), QColor(Qt::white)));
         },
         {u"字体|"_s, u"字体(&F)|"_s, u"下划线(&U)|"_s, u"颜色:|"_s},
         {u"Font|"_s, u"&Font|"_s, u"&Underline|"_s, u"Color:|"_s}},
        {"colour dialog",
         [] {
             auto d = std::make_unique<QColorDialog>();
             d->setOption(QColorDialog::DontUseNativeDialog);
             return std::unique_ptr<QWidget>(std::move(d));
         },
         {u"基本颜色(&B)|"_s, u"自定义颜色(&C)|"_s},
         {u"&Basic colors|"_s, u"&Custom colors|"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::unique_ptr<QWidget> dialog = c.Make();
        const QString texts = ButtonAndLabelTexts(*dialog);
        for (const QString& chinese : c.Chinese)
            EXPECT_TRUE(texts.contains(chinese))
                << chinese.toStdString() << " in " << texts.toStdString();
        for (const QString& english : c.English)
            EXPECT_FALSE(texts.contains(english))
                << english.toStdString() << " in " << texts.toStdString();
    }
}

} // namespace
