#include "app/qt_print.h"
#include "platform/file_manager.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Records what would have been opened with the desktop's program for folders.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public Q_SLOTS:
    void Open(const QUrl& url) { Opened.append(url); }
};

// Stands in for the desktop's file manager on the test's own session bus.
class TFakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> Shown;
public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        Shown.append(uris);
    }
};

// A private session bus for the whole run; started before the first use of the session bus.
class FileManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Bus = new QProcess;
        Bus->start(u"dbus-daemon"_s,
                   {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s});
        ASSERT_TRUE(Bus->waitForStarted(10000)) << "dbus-daemon is needed (scripts/setup --test)";
        ASSERT_TRUE(Bus->waitForReadyRead(10000));
        const QByteArray address = Bus->readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    static void TearDownTestSuite() {
        Bus->kill();
        Bus->waitForFinished(5000);
        delete Bus;
        Bus = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        QDesktopServices::setUrlHandler(u"file"_s, &FRecorder, "Open");
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler(u"file"_s); }

    QString MakeFile(const QString& name) {
        QFile f(FDir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }

    static inline QProcess* Bus = nullptr;
    QTemporaryDir FDir;
    TUrlRecorder FRecorder;
};

TEST_F(FileManagerTest, WithoutARecordingTheStoreFolderOpens) {
    for (const QString& file : {QString(), FDir.filePath(u"deleted.mp4"_s)}) {
        FRecorder.Opened.clear();
        ShowInFileManager(file, FDir.path());
        EXPECT_EQ(FRecorder.Opened, QList<QUrl>{QUrl::fromLocalFile(FDir.path())})
            << file.toStdString();
    }
}

TEST_F(FileManagerTest, TheRecordingIsSelectedInTheFileManager) {
    QDBusConnection service = QDBusConnection::connectToBus(
        QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), u"fake-file-manager"_s);
    TFakeFileManager fake;
    ASSERT_TRUE(service.registerObject(u"/org/freedesktop/FileManager1"_s, &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(u"org.freedesktop.FileManager1"_s));

    const QString file = MakeFile(u"clip one.mp4"_s);
    ShowInFileManager(file, u"/elsewhere"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.Shown.isEmpty(); }, 5000));
    EXPECT_EQ(fake.Shown, QList<QStringList>{{QUrl::fromLocalFile(file).toString()}});
    EXPECT_TRUE(FRecorder.Opened.isEmpty());

    service.unregisterService(u"org.freedesktop.FileManager1"_s);
    QDBusConnection::disconnectFromBus(u"fake-file-manager"_s);
}

TEST_F(FileManagerTest, WithoutAFileManagerTheRecordingsFolderOpens) {
    const QString file = MakeFile(u"clip.mp4"_s);
    ShowInFileManager(file, u"/elsewhere"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !FRecorder.Opened.isEmpty(); }, 5000));
    EXPECT_EQ(FRecorder.Opened, QList<QUrl>{QUrl::fromLocalFile(FDir.path())});
}

} // namespace

#include "test_file_manager.moc"
