// The GlobalShortcuts portal client against a stand-in portal on a private bus: whether the
// desktop offers it, the session and the shortcuts it binds, and which presses reach the
// program. The headless test session has no such portal; its absence is checked there too.
#include "platform/wayland/portal_global_shortcuts.h"
#include "support/test_tools.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Also the prefix of the session and request paths built below.
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kInterface = u"org.freedesktop.portal.GlobalShortcuts"_s;

// The desktop's side: answers CreateSession and BindShortcuts through their Request objects'
// Response signals, as a portal does, and records what was bound.
class TFakeShortcutsPortal : public QDBusVirtualObject {
public:
    explicit TFakeShortcutsPortal(QDBusConnection bus) : FBus(bus) {}

    // Written by the test's thread and read by the portal's, hence atomic. The value 0 stands for
    // a portal that lacks the interface.
    std::atomic<uint> Version = 1;

    // Any thread.
    QString Session() const {
        std::lock_guard lock(FMutex);
        return FSession;
    }
    // Hands out a copy, so the caller can read it after the lock is released.
    QList<std::pair<QString, QVariantMap>> Bound() const { // id, options
        std::lock_guard lock(FMutex);
        return FBound;
    }

    QString introspect(const QString&) const override { return {}; }
    // Runs on the portal's thread. Property reads are answered directly; the other calls get a
    // request path as their reply and the outcome later as a signal. Returning false tells Qt that
    // the message was not handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> args = message.arguments();
        if (message.interface() == u"org.freedesktop.DBus.Properties"_s &&
            message.member() == u"Get"_s) {
            // The first argument of Get is the interface asked about; the property name after it
            // is not examined.
            if (args.value(0).toString() != kInterface || Version == 0)
                connection.send(message.createErrorReply(QDBusError::UnknownInterface, u"no"_s));
            else
                connection.send(
                    message.createReply(QVariant::fromValue(QDBusVariant(Version.load()))));
            return true;
        }
        if (message.interface() != kInterface)
            return false;
        // Both methods carry their options as the last argument, whatever comes before it.
        const QVariantMap options = qdbus_cast<QVariantMap>(args.last());
        const QString request = RequestPath(message.service(), options);
        // The reply goes out before the Response, which follows at once. A client that subscribes
        // only after reading this reply could miss the signal, so it has to work out the path
        // beforehand from its bus name and token.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QVariantMap results;
        uint code = 0;
        // Held until the Response is sent, so whoever reacts to that signal finds the session and
        // the shortcuts already recorded.
        std::lock_guard lock(FMutex);
        if (message.member() == u"CreateSession"_s) {
            // The client's token ends the path: token "t1" gives a path ending in /session/x/t1.
            // The client learns the whole handle from the results.
            FSession =
                kPath + u"/session/x/"_s + options.value(u"session_handle_token"_s).toString();
            results.insert(u"session_handle"_s, QVariant::fromValue(QDBusObjectPath(FSession)));
        } else if (message.member() == u"BindShortcuts"_s) {
            // A response code other than 0 reports failure; here the call names a session that was
            // not the one created.
            if (qvariant_cast<QDBusObjectPath>(args.value(0)).path() != FSession)
                code = 2;
            // The nested list arrives still packed, and must be unpacked in the order of its
            // signature: the array, then for each entry a structure of id and options.
            const QDBusArgument list = args.value(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap shortcut;
                list.beginStructure();
                list >> id >> shortcut;
                list.endStructure();
                FBound.append({id, shortcut});
            }
            list.endArray();
        }
        // Sent from the request's own path rather than the portal's, with the code first and the
        // results second.
        QDBusMessage response =
            QDBusMessage::createSignal(request, u"org.freedesktop.portal.Request"_s, u"Response"_s);
        response << code << results;
        FBus.send(response);
        return true;
    }

    // Called from the test's thread and uses none of the members under the lock. The session is a
    // parameter so that a test can also announce a press for a session the client does not own.
    void Press(const QString& session, const QString& id) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, u"Activated"_s);
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1)
               << QVariantMap();
        FBus.send(signal);
    }

private:
    // Follows the portal's naming rule: the caller's unique name without its colon and with dots
    // as underscores, then its token. Sender ":1.5" with token "t1" gives /request/1_5/t1 below
    // the portal's path.
    static QString RequestPath(QString sender, const QVariantMap& options) {
        sender = sender.mid(1).replace(u'.', u'_');
        return kPath + u"/request/"_s + sender + u'/' + options.value(u"handle_token"_s).toString();
    }
    QDBusConnection FBus;
    // Mutable because the const getters lock it too.
    mutable std::mutex FMutex;
    QString FSession;
    QList<std::pair<QString, QVariantMap>> FBound;
};

// A private bus for the suite: the program's connection and the portal's.
class PortalGlobalShortcutsTest : public ::testing::Test {
protected:
    // A bus that activates nothing: a call to the portal must not start the machine's own.
    static void SetUpTestSuite() {
        Dir = new QTemporaryDir(MakeScratchDir());
        const QString config = Dir->filePath(u"bus.conf"_s);
        QFile conf(config);
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        // No service directories are listed, which is what keeps the bus from starting anything.
        // The daemon picks a socket name inside the folder, so the address is known only once it
        // has been printed.
        conf.write("<busconfig><type>session</type><listen>unix:dir=" + Dir->path().toUtf8() +
                   "</listen><policy context=\"default\"><allow send_destination=\"*\" "
                   "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                   "</policy></busconfig>");
        conf.close();
        Bus = new QProcess;
        // Without forking, the daemon stays the child process that the teardown can kill. Its
        // address goes to standard output, where it is read below.
        Bus->start(u"dbus-daemon"_s, {u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s,
                                      u"--config-file="_s + config});
        ASSERT_TRUE(Bus->waitForStarted(10000)) << "dbus-daemon is needed (scripts/setup --test)";
        ASSERT_TRUE(Bus->waitForReadyRead(10000));
        Address = QString::fromUtf8(Bus->readLine().trimmed());
    }
    static void TearDownTestSuite() {
        // The daemon has to be gone before the folder with its socket is removed.
        Bus->kill();
        Bus->waitForFinished(5000);
        delete Bus;
        Bus = nullptr;
        delete Dir;
        Dir = nullptr;
    }
    void SetUp() override {
        // Stays empty when the suite's setup stopped early, for instance because the daemon did
        // not start.
        ASSERT_FALSE(Address.isEmpty());
        // Two named connections have two unique bus names, so calls and signals really travel
        // through the daemon.
        FProgram = QDBusConnection::connectToBus(Address, u"program"_s);
        FDesktop = QDBusConnection::connectToBus(Address, u"desktop"_s);
        ASSERT_TRUE(FProgram.isConnected());
        // The portal answers on a thread of its own, as a separate process would, while the
        // program's calls block.
        FPortal = std::make_unique<TFakeShortcutsPortal>(FDesktop);
        FPortalThread.start();
        FPortal->moveToThread(&FPortalThread);
    }
    void TearDown() override {
        // The order matters: first no new calls can arrive, then the thread finishes the one it
        // may be handling, and only then is the portal object destroyed. Closing the connections
        // by name lets the next test open fresh ones under the same names.
        FDesktop.unregisterObject(kPath);
        FDesktop.unregisterService(u"org.freedesktop.portal.Desktop"_s);
        FPortalThread.quit();
        FPortalThread.wait();
        FPortal.reset();
        QDBusConnection::disconnectFromBus(u"program"_s);
        QDBusConnection::disconnectFromBus(u"desktop"_s);
    }
    // Kept out of SetUp so that a test can look at the bus before a portal exists. The object is
    // registered before the name, so a client that sees the name finds something to answer it.
    void ServePortal() {
        ASSERT_TRUE(FDesktop.registerVirtualObject(kPath, FPortal.get()));
        ASSERT_TRUE(FDesktop.registerService(u"org.freedesktop.portal.Desktop"_s))
            << FDesktop.lastError().message().toStdString();
    }

    static inline QTemporaryDir* Dir = nullptr;
    static inline QProcess* Bus = nullptr;
    static inline QString Address;
    // QDBusConnection has no default constructor; an empty name gives an unconnected one until
    // SetUp assigns it.
    QDBusConnection FProgram{QString()};
    QDBusConnection FDesktop{QString()};
    std::unique_ptr<TFakeShortcutsPortal> FPortal;
    QThread FPortalThread;
};

TEST_F(PortalGlobalShortcutsTest, OfferedOnlyWhereThePortalHasTheInterface) {
    EXPECT_FALSE(TPortalGlobalShortcuts::Offered(FProgram)); // no portal on the bus
    ServePortal();
    EXPECT_TRUE(TPortalGlobalShortcuts::Offered(FProgram));
    FPortal->Version = 0; // a portal without GlobalShortcuts
    EXPECT_FALSE(TPortalGlobalShortcuts::Offered(FProgram));
    // A connection that is not open must give a plain no.
    EXPECT_FALSE(TPortalGlobalShortcuts::Offered(QDBusConnection(QString())));
}

TEST_F(PortalGlobalShortcutsTest, BindsTheActionsAndPassesOnlyItsSessionsPresses) {
    ServePortal();
    TPortalGlobalShortcuts shortcuts(FProgram);
    QStringList pressed;
    shortcuts.SetActivatedHandler([&](const QString& id) { pressed.append(id); });
    shortcuts.Bind(
        {{u"toggle-pause"_s, u"Pause or resume"_s, u"F1"_s}, {u"stop"_s, u"Stop"_s, QString()}});
    // The session and the binding are settled through signals, so the event loop has to run. Two
    // recorded shortcuts mean that the session was created too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FPortal->Bound().size() == 2; }, 5000));
    const auto bound = FPortal->Bound();
    const QString session = FPortal->Session();
    EXPECT_EQ(shortcuts.SessionHandle(), session);
    EXPECT_EQ(bound[0].first, u"toggle-pause"_s);
    EXPECT_EQ(bound[0].second.value(u"description"_s).toString(), u"Pause or resume"_s);
    EXPECT_EQ(bound[0].second.value(u"preferred_trigger"_s).toString(), u"F1"_s);
    EXPECT_EQ(bound[1].first, u"stop"_s);
    // An action without a trigger must leave the option out, not send an empty string.
    EXPECT_FALSE(bound[1].second.contains(u"preferred_trigger"_s));

    // Sent first on purpose: messages from one sender keep their order, so if it got through,
    // "stop" would head the list.
    FPortal->Press(kPath + u"/session/x/other"_s, u"stop"_s); // another program's session
    FPortal->Press(session, u"toggle-pause"_s);
    FPortal->Press(session, u"stop"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 2; }, 5000));
    // Gives a surplus press time to show up before the exact comparison.
    QTest::qWait(100);
    EXPECT_EQ(pressed, (QStringList{u"toggle-pause"_s, u"stop"_s}));
}

} // namespace
