#include <QApplication>
#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

// "A=1|B=2": the variables the test's CMake entry names (generated for each test program).
extern const char* const MarowenTestEnvironment;

// Widget and painting code needs an application object; the platform plugin comes from
// QT_QPA_PLATFORM (offscreen for unit tests, xcb under the test X server).
int main(int argc, char** argv) {
    for (const QByteArray& pair : QByteArray(MarowenTestEnvironment).split('|')) {
        const int eq = pair.indexOf('=');
        if (eq > 0)
            qputenv(pair.left(eq).constData(), pair.mid(eq + 1));
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
