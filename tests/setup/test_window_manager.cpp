/*
 * Brings up an X server with openbox on a display of its own, runs the separate probe program
 * there and passes when that program exits with 0. The server has to start first, since the
 * manager and the probe both find it through the display name that Environment() puts into
 * DISPLAY. The test checks Running() before it starts the probe, because the constructor itself
 * reports no failure.
 */
#include "support/test_tools.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// A display of its own with openbox running, so that no other test meets the window manager.
class TPrivateDesktop {
public:
    TPrivateDesktop() {
        FName = StartXServer(FServer, QStringLiteral("1280x800x24"));
        // Without a display name the manager is never started, so Running() is false and the test
        // stops at its first assertion.
        if (FName.isEmpty())
            return;
        FManager.setProcessEnvironment(Environment());
        FManager.start(QStringLiteral("openbox"), {});
        FManager.waitForStarted();
        QThread::msleep(1500); // openbox takes over the root window
    }
    ~TPrivateDesktop() {
        // The manager goes first, while its display still exists. Each process has five seconds to
        // end by itself before it is killed.
        for (QProcess* p : {&FManager, &FServer}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(2000);
            }
        }
    }
    QString Diagnostics() {
        return QStringLiteral("display %1; server: %2 %3; manager: %4 %5")
            .arg(FName)
            .arg(int(FServer.state()))
            .arg(QString::fromLocal8Bit(FServer.readAllStandardError()))
            .arg(int(FManager.state()))
            .arg(QString::fromLocal8Bit(FManager.readAllStandardError()));
    }
    bool Running() const {
        return FServer.state() == QProcess::Running && FManager.state() == QProcess::Running;
    }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FName);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

private:
    QString FName;
    QProcess FServer;
    QProcess FManager;
};
} // namespace

TEST(WindowManager, TitleBarPicksTheClientWindow) {
    TPrivateDesktop desktop;
    ASSERT_TRUE(desktop.Running()) << desktop.Diagnostics().toStdString();
    QProcess probe;
    probe.setProcessEnvironment(desktop.Environment());
    probe.start(QStringLiteral(MAROWEN_WM_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out =
        QString::fromLocal8Bit(probe.readAllStandardOutput() + probe.readAllStandardError());
    // The status tells the stage: 2 for missing setup, 3 for no frame, 1 for a wrong pick.
    EXPECT_EQ(probe.exitCode(), 0) << out.toStdString();
}
