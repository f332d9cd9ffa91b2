#include "app/qt_print.h"
#include "platform/file_manager.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the desktop's file manager on the test's own session bus.
class TFakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry per call, each holding the list of URIs passed in that call.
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
        // Without forking, the daemon stays the direct child of this process, so kill in
        // TearDownTestSuite reaches it. It prints its address on descriptor 1, which is read
        // below.
        Bus->start(u"dbus-daemon"_s,
                   {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s});
        ASSERT_TRUE(Bus->waitForStarted(10000)) << "dbus-daemon is needed (scripts/setup --test)";
        ASSERT_TRUE(Bus->waitForReadyRead(10000));
        // The line ends in a newline that must not become part of the address.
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
    // A stand-in xdg-open first on the PATH: it notes its argument and ends with the status
    // given in MAROWEN_TEST_OPENER_STATUS.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QDir(FDir.path()).mkpath(u"bin"_s));
        QFile opener(FDir.filePath(u"bin/xdg-open"_s));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        // Each call appends one line, so the number of lines is the number of calls. With no
        // status set the script ends with 0.
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$MAROWEN_TEST_OPENED\"\n"
                     "exit ${MAROWEN_TEST_OPENER_STATUS:-0}\n");
        opener.close();
        // Without the execute permission the script could not be started as a program.
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(FDir.filePath(u"bin"_s)) + ":" + FPath);
        qputenv("MAROWEN_TEST_OPENED", QFile::encodeName(FDir.filePath(u"opened"_s)));
        qunsetenv("MAROWEN_TEST_OPENER_STATUS");
    }
    void TearDown() override {
        qputenv("PATH", FPath);
        qunsetenv("MAROWEN_TEST_OPENED");
        qunsetenv("MAROWEN_TEST_OPENER_STATUS");
    }

    // What the opener was given so far.
    QStringList Opened() const {
        // The file does not exist until the script has run once, so failing to open it means
        // nothing was opened.
        QFile f(FDir.filePath(u"opened"_s));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString MakeFile(const QString& name) {
        QFile f(FDir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }

    static inline QProcess* Bus = nullptr;
    QTemporaryDir FDir;
    QByteArray FPath;
};

TEST_F(FileManagerTest, WithoutARecordingTheStoreFolderOpens) {
    int n = 0;
    // An empty name and a file that no longer exists are handled alike. The record is kept between
    // the two rounds, so round n looks at entry n - 1.
    for (const QString& file : {QString(), FDir.filePath(u"deleted.mp4"_s)}) {
        ShowInFileManager(file, FDir.path());
        ++n;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Opened().size() == n; }, 5000));
        EXPECT_EQ(Opened().value(n - 1), FDir.path()) << file.toStdString();
    }
}

TEST_F(FileManagerTest, TheRecordingIsSelectedInTheFileManager) {
    // The fake gets a named connection of its own, apart from the shared session connection, and
    // so acts as a separate peer on the bus.
    QDBusConnection service = QDBusConnection::connectToBus(
        QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), u"fake-file-manager"_s);
    TFakeFileManager fake;
    // The object is registered before the service name, so whoever finds the name also finds the
    // object.
    ASSERT_TRUE(service.registerObject(u"/org/freedesktop/FileManager1"_s, &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(u"org.freedesktop.FileManager1"_s));

    const QString file = MakeFile(u"clip one.mp4"_s);
    ShowInFileManager(file, u"/elsewhere"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.Shown.isEmpty(); }, 5000));
    EXPECT_EQ(fake.Shown, QList<QStringList>{{QUrl::fromLocalFile(file).toString()}});
    // The fake has already answered; this wait gives an unwanted additional xdg-open call time to
    // leave its record.
    QTest::qWait(300);
    EXPECT_TRUE(Opened().isEmpty());

    // Frees the name on the shared bus, because the next test depends on no file manager being
    // there.
    service.unregisterService(u"org.freedesktop.FileManager1"_s);
    QDBusConnection::disconnectFromBus(u"fake-file-manager"_s);
}

TEST_F(FileManagerTest, WithoutAFileManagerTheRecordingsFolderOpens) {
    const QString file = MakeFile(u"clip.mp4"_s);
    ShowInFileManager(file, u"/elsewhere"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Opened().isEmpty(); }, 5000));
    // The folder that holds the file is opened, not the store folder "/elsewhere" passed as second
    // argument.
    EXPECT_EQ(Opened(), QStringList{FDir.path()});
}

// The opener's exit status is its answer: a failure, or no opener at all, is reported once.
TEST_F(FileManagerTest, AFailedOpenIsReported) {
    // A local file reaches the opener as a plain path with its space intact, a web page as its
    // full URL. Status 3 counts as failed although the opener did run and note its argument.
    const struct {
        const char* Name;
        const char* Status; // null: no xdg-open on the PATH
        QUrl Url;
        const char* Given; // what the opener is given
        bool Failed;
    } cases[] = {
        {"opened", "0", QUrl::fromLocalFile(u"/videos/a b.mp4"_s), "/videos/a b.mp4", false},
        {"a page", "0", QUrl(u"https://help.marowen.test/zh/"_s), "https://help.marowen.test/zh/",
         false},
        {"no program for it", "3", QUrl::fromLocalFile(u"/videos/c.mp4"_s), "/videos/c.mp4", true},
        {"no opener", nullptr, QUrl::fromLocalFile(u"/videos/d.mp4"_s), nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the record of the previous case; otherwise the wait below would end at once on
        // the old line.
        QFile::remove(FDir.filePath(u"opened"_s));
        if (c.Status)
            qputenv("MAROWEN_TEST_OPENER_STATUS", c.Status);
        else
            qputenv("PATH", FDir.filePath(u"empty"_s).toLocal8Bit());
        int failures = 0;
        OpenWithDesktop(c.Url, [&] { ++failures; });
        if (c.Given) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Opened().isEmpty(); }, 5000));
        }
        QTest::qWait(400); // the opener's end is noticed a little later
        // Checked after the wait, so a second report for the same failure would be counted too.
        EXPECT_EQ(failures, c.Failed ? 1 : 0);
        EXPECT_EQ(Opened(), c.Given ? QStringList{QString::fromUtf8(c.Given)} : QStringList());
        // Brings the script back for the next case after the PATH was replaced.
        qputenv("PATH", QFile::encodeName(FDir.filePath(u"bin"_s)) + ":" + FPath);
    }
}

} // namespace

#include "test_file_manager.moc"
