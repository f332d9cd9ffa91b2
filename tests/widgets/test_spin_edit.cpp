/*
 * Drives a TSpinEdit with simulated keys and focus changes in a real window, checking its text,
 * value, signals and accessibility data. The fixture gives each test a fresh window holding the
 * spin edit, with range 32 to 10000, and a plain line edit that serves only to take the focus
 * away. The tests separate two moments: while text is being typed it may lie outside the range,
 * and once the field is left or SetValue is called it is brought inside.
 */
#include "widgets/spin_edit.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct SpinEditFixture : ::testing::Test {
    // Parent of both fields, so its destructor deletes them; the tests must not.
    QWidget window;
    TSpinEdit* edit = new TSpinEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    void SetUp() override {
        edit->setRange(32, 10000);
        edit->setObjectName("SpinEditWidth");
        edit->setAccessibleName("Width:");
        edit->move(0, 0);
        other->move(0, 40);
        window.show();
        window.activateWindow();
        // Focus moves only within an active window, so a failed activation stops the test here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Replaces the text as a user would: select all, then type.
    void Type(const QString& keys) {
        edit->setFocus();
        edit->Edit()->selectAll();
        // Empties the field first, so the length limit applies to the new keys alone.
        QTest::keyClick(edit->Edit(), Qt::Key_Backspace);
        QTest::keyClicks(edit->Edit(), keys);
    }

    void LeaveField() {
        other->setFocus();
        QCoreApplication::processEvents();
    }
};

TEST_F(SpinEditFixture, SetValueIsClampedToTheRange) {
    struct Case {
        int set;
        int shown;
    } cases[] = {{10, 32}, {-4, 32}, {32, 32}, {640, 640}, {10000, 10000}, {25000, 10000}};
    for (const Case& c : cases) {
        edit->SetValue(c.set);
        EXPECT_EQ(edit->Value(), c.shown) << c.set;
        EXPECT_EQ(edit->text(), QString::number(c.shown)) << c.set;
    }
}

TEST_F(SpinEditFixture, TypedNumberReadsAsItStandsUntilTheFieldIsLeft) {
    edit->SetValue(320);
    Type("5");
    EXPECT_EQ(edit->text(), "5");
    EXPECT_EQ(edit->Value(), 5);
    LeaveField();
    EXPECT_EQ(edit->text(), "32");
    EXPECT_EQ(edit->Value(), 32);
}

TEST_F(SpinEditFixture, TextThatIsNoNumberReadsAsTheMinimum) {
    edit->SetValue(320);
    for (const QString& text : {QString(), QString("-"), QString(" ")}) {
        // setText goes past the checks on typed keys, so even text that can't be typed is read.
        edit->Edit()->setText(text);
        EXPECT_EQ(edit->Value(), 32) << text.toStdString();
    }
    LeaveField();
    EXPECT_EQ(edit->text(), "32");
}

TEST_F(SpinEditFixture, AtMostFourCharactersAndNoLettersCanBeTyped) {
    edit->SetValue(320);
    Type("123456");
    EXPECT_EQ(edit->text(), "1234");
    Type("7a8");
    EXPECT_EQ(edit->text(), "78");
    // Keys reach the field through the spin edit too (its focus proxy).
    edit->Edit()->clear();
    QTest::keyClicks(edit, "98765");
    EXPECT_EQ(edit->text(), "9876");
    edit->SetMaxLength(2);
    Type("999");
    EXPECT_EQ(edit->text(), "99");
}

TEST_F(SpinEditFixture, ChangeFollowsEveryTextChange) {
    QSignalSpy spy(edit, &TSpinEdit::Change);
    edit->SetValue(100);
    Type("7");
    // A lower bound, as the Backspace in Type may raise a signal of its own.
    EXPECT_GE(spy.count(), 2);
    EXPECT_EQ(edit->Value(), 7);
}

TEST_F(SpinEditFixture, SetValueRaisesChangeOnceWhenTheTextChanges) {
    QSignalSpy changes(edit, &TSpinEdit::Change);
    // The shown texts are 500, 10000 and 32: each differs from the one before, so each call
    // signals once.
    for (const int value : {500, 40000, 10}) {
        changes.clear();
        edit->SetValue(value);
        EXPECT_EQ(changes.count(), 1) << value;
    }
    changes.clear();
    edit->SetValue(32); // the text stays "32"
    EXPECT_EQ(changes.count(), 0);
    Type("99999"); // typed beyond the range, then set back to a value of the range
    changes.clear();
    // Five digits, one more than can be typed by default: SetValue isn't held to the typing limit.
    edit->SetValue(10000);
    EXPECT_EQ(edit->Edit()->text(), "10000");
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(SpinEditFixture, EnterKeepsTheTypedTextAndReachesTheWindow) {
    struct TKeyWindow : QWidget {
        int Enters = 0;
        void keyPressEvent(QKeyEvent* e) override {
            if (e->key() == Qt::Key_Return)
                ++Enters;
        }
    };
    TKeyWindow window;
    auto* spin = new TSpinEdit(&window);
    spin->setRange(0, 65535);
    // Without this the field would stop at four characters and "70000" could not be typed.
    spin->SetMaxLength(5);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin->setFocus();
    spin->Edit()->selectAll();
    QTest::keyClicks(spin->Edit(), "70000");
    QTest::keyClick(spin, Qt::Key_Return);
    // Still above the maximum of 65535, since Enter doesn't clamp as leaving the field does.
    EXPECT_EQ(spin->Value(), 70000);
    EXPECT_EQ(window.Enters, 1);
}

TEST_F(SpinEditFixture, RoleNameAndValueReachAccessibility) {
    edit->SetValue(640);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::SpinBox);
    EXPECT_EQ(a->text(QAccessible::Name), "Width:");
    QAccessibleValueInterface* value = a->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 640);
    EXPECT_EQ(value->minimumValue().toInt(), 32);
    EXPECT_EQ(value->maximumValue().toInt(), 10000);
}

} // namespace
