/*
 * Tests the update check from the parsing of an answer up to the question shown and the page
 * opened. The end-to-end cases run a check against an HTTP server on the loopback interface. That
 * server lives on the test's own thread, so the thread has to keep processing events while a check
 * runs. Message boxes, the desktop and the file system are replaced through hooks, which are set
 * before a check starts and taken back when the fixture or helper ends.
 */
#include "app/check_for_update.h"
#include "app/http_get.h"
#include "app/update_answer.h"
#include "app/update_settings.h"
#include "platform/file_system.h"
#include "platform/platform_services.h"
#include "qt_print.h"
#include "support/fake_desktop.h"
#include "widgets/message_box.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// MD5 as 32 upper-case hex digits, the form the accepted answers carry; the row that is cut short
// therefore lacks exactly one digit.
QByteArray Digest(const QByteArray& token) {
    return QCryptographicHash::hash(token, QCryptographicHash::Md5).toHex().toUpper();
}

// Validity is separate from age: an older token with its digest is still accepted. The non-ASCII
// row has a matching digest, so it is refused for its token alone.
TEST(UpdateAnswer, TokenIsValidOnlyWithItsExactDigest) {
    const struct {
        const char* name;
        QByteArray answer;
        std::optional<QByteArray> token;
    } cases[] = {
        {"newer", "[7001]" + Digest("[7001]"), "[7001]"},
        {"same", "[7000]" + Digest("[7000]"), "[7000]"},
        {"older", "[6100]" + Digest("[6100]"), "[6100]"},
        {"wrong digest", "[7001]" + Digest("[7002]"), std::nullopt},
        {"lower-case digest", "[7001]" + Digest("[7001]").toLower(), std::nullopt},
        {"trailing line end", "[7001]" + Digest("[7001]") + "\n", std::nullopt},
        {"trailing CR LF", "[7001]" + Digest("[7001]") + "\r\n", std::nullopt},
        {"leading blank", " [7001]" + Digest("[7001]"), std::nullopt},
        {"digest cut short", "[7001]" + Digest("[7001]").left(31), std::nullopt},
        {"token alone", "[7001]", std::nullopt},
        {"empty", "", std::nullopt},
        {"non-ASCII token", "\xE4\xB8\xAD[70]" + Digest("\xE4\xB8\xAD[70]"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateToken(c.answer), c.token) << c.name;
}

// Bytes are compared, not numbers. In "[700a]" the 'a' (0x61) is above '0' (0x30), so it counts as
// newer; in "[7000 " the blank (0x20) is below ']' (0x5D), so it does not. "{0000}" is decided at
// its first byte, '{' (0x7B) against '[' (0x5B).
TEST(UpdateAnswer, NewerMeansGreaterThan7000ByteByByte) {
    const struct {
        QByteArray token;
        bool newer;
    } cases[] = {{"[7001]", true}, {"[7000]", false}, {"[6100]", false}, {"[8000]", true},
                 {"[700a]", true}, {"[0000]", false}, {"[7000 ", false}, {"{0000}", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerVersion(c.token), c.newer) << c.token.constData();
}

TEST(UpdateAnswer, QueryCarriesTheIdentifier) {
    EXPECT_EQ(AddressWithQuery(u"https://updates.example/check"_s, u"id"_s, u"abc-123"_s),
              u"https://updates.example/check?id=abc-123"_s);
    EXPECT_EQ(AddressWithQuery(u"https://updates.example/check?v=7"_s, u"id"_s, u"x"_s),
              u"https://updates.example/check?v=7&id=x"_s);
    // The value cannot add parameters of its own.
    const QUrl url(AddressWithQuery(u"http://h/c"_s, u"id"_s, u"a&b=c d"_s));
    // Parsed back instead of compared as text: the one parameter must return whole, however its
    // blank and ampersand were encoded.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
              (QList<std::pair<QString, QString>>{{u"id"_s, u"a&b=c d"_s}}));
}

// A small HTTP server on the loopback interface; each request is answered by the test.
class TLocalHttpServer {
public:
    // The tests fill this by position, as in {200, body, false, false}, so the order of the fields
    // matters.
    struct TReply {
        int Status = 200;
        QByteArray Body;
        bool Hang = false;         // accept, read the request, never answer
        bool ContentLength = true; // else the body ends with the connection
    };
    using THandler = std::function<TReply(const QString& path, const QUrlQuery& query)>;

    explicit TLocalHttpServer(THandler handler) : FHandler(std::move(handler)) {
        // No port is given, so the system picks a free one, which Address() reads back; tests
        // running side by side do not collide.
        FServer.listen(QHostAddress::LocalHost);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] { Accept(); });
    }
    QString Address(const QString& path) const {
        return u"http://127.0.0.1:%1%2"_s.arg(FServer.serverPort()).arg(path);
    }
    bool Listening() const { return FServer.isListening(); }

    QStringList Requests; // path and query of every request, in order
    int Connections = 0;

private:
    void Accept() {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left. The sockets are children of FServer and are deleted with it.
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            ++Connections;
            // A request can arrive in pieces. The buffer is shared with the lambda below and lives
            // as long as that connection does.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                // The blank line ends the headers. What follows is not looked at, since a GET
                // carries no body.
                if (!request->contains("\r\n\r\n"))
                    return;
                // "GET /check?id=pc1 HTTP/1.1" splits into three parts, of which the second is the
                // address. value(1) gives an empty one for a malformed line instead of reading
                // past the list.
                const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
                request->clear();
                const QUrl url(QString::fromLatin1(line.value(1)));
                // Recorded before the reply is chosen, so a request that is left hanging counts
                // too; the exit test waits for exactly that.
                Requests.append(url.toString());
                const TReply reply = FHandler(url.path(), QUrlQuery(url));
                if (reply.Hang)
                    return;
                QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + " X\r\n";
                if (reply.ContentLength)
                    head += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\n";
                socket->write(head + "Connection: close\r\n\r\n" + reply.Body);
                // Closes only after the pending bytes are written. Without a Content-Length this
                // close is what marks the end of the body.
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer FServer;
    THandler FHandler;
};

// Short limits so that a silent server costs a second, not minutes.
THttpLimits TestLimits() {
    THttpLimits limits;
    limits.Connect = 1000ms;
    limits.Total = 1500ms;
    return limits;
}

// Catches what the desktop would open.
class TUrlCatcher : public TFakeDesktop {
public:
    // The object hands out a pointer to itself, so it has to outlive the checks that may open
    // something through it.
    TUrlCatcher() { InstallPlatformFakesForTesting({.FileManager = this}); }
    ~TUrlCatcher() override { InstallPlatformFakesForTesting({}); }
};

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // The lambda captures the fixture, so TearDown must clear the sink before the fixture is
        // destroyed. FAnswer is read at each call, which lets a test change it between runs.
        SetMessageSinkForTesting([this](const TMessageBoxCall& call) {
            FCalls.append(call);
            return FAnswer;
        });
    }
    void TearDown() override { SetMessageSinkForTesting({}); }

    // The two paths let a handler tell the check from the report. The state file is the caller's
    // choice because it keeps the marker that decides whether a report is sent.
    TUpdateCheckConfig Config(const TLocalHttpServer& server, const QString& stateFile) {
        TUpdateCheckConfig config;
        config.RequestAddress = server.Address(u"/check?id=pc1"_s);
        config.ReportAddress = server.Address(u"/report?id=pc1"_s);
        config.DownloadPage = u"https://marowen.example/download/"_s;
        config.StateFile = stateFile;
        config.Limits = TestLimits();
        return config;
    }

    // Starts a check owned by `owner` and waits until it has ended and deleted itself.
    // Returns the milliseconds that took.
    qint64 RunCheck(QWidget& owner, const TUpdateCheckConfig& config) {
        QElapsedTimer clock;
        clock.start();
        // The QPointer turns null when the check is deleted, and that is the sign that it has
        // ended. The wait also processes events, which serves the local server and the sink on
        // this thread.
        QPointer<TCheckForUpdate> check = StartUpdateCheck(&owner, config);
        // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
        // function that returns one.
        EXPECT_FALSE(check.isNull());
        EXPECT_TRUE(QTest::qWaitFor([&] { return check.isNull(); }, 10000));
        QCoreApplication::processEvents();
        return clock.elapsed();
    }

    QStringList PromptTexts() const {
        QStringList texts;
        for (const TMessageBoxCall& call : FCalls)
            texts.append(call.Text);
        return texts;
    }

    QTemporaryDir FDir;
    QList<TMessageBoxCall> FCalls;
    QMessageBox::StandardButton FAnswer = QMessageBox::No;
};

// The 404, 500 and 302 rows carry a valid, newer body, so it is the status alone that keeps the
// question away.
TEST_F(UpdateCheckTest, OnlyANewerValidAnswerPrompts) {
    const struct {
        const char* name;
        TLocalHttpServer::TReply reply;
        bool prompt;
    } cases[] = {
        {"newer", {200, "[7001]" + Digest("[7001]")}, true},
        {"newer, body ended by closing", {200, "[7001]" + Digest("[7001]"), false, false}, true},
        {"same version", {200, "[7000]" + Digest("[7000]")}, false},
        {"older", {200, "[6100]" + Digest("[6100]")}, false},
        {"wrong digest", {200, "[7001]" + Digest("[7000]")}, false},
        {"lower-case digest", {200, "[7001]" + Digest("[7001]").toLower()}, false},
        {"trailing line end", {200, "[7001]" + Digest("[7001]") + "\n"}, false},
        {"empty body", {200, ""}, false},
        {"not found", {404, "[7001]" + Digest("[7001]")}, false},
        {"server error", {500, "[7001]" + Digest("[7001]")}, false},
        {"redirect", {302, "[7001]" + Digest("[7001]")}, false},
    };
    for (const auto& c : cases) {
        TLocalHttpServer server([&](const QString&, const QUrlQuery&) { return c.reply; });
        ASSERT_TRUE(server.Listening());
        QWidget owner;
        FCalls.clear();
        // A state file for each row makes every run a first one. A report may then follow the
        // check, which is why only the first request is compared.
        RunCheck(owner, Config(server, FDir.filePath(QString::fromLatin1(c.name))));
        EXPECT_EQ(server.Requests.value(0), u"/check?id=pc1"_s) << c.name;
        if (!c.prompt) {
            EXPECT_TRUE(FCalls.isEmpty()) << c.name;
            continue;
        }
        // Fatal, because the lines below index the list and would read past its end if it were
        // empty.
        ASSERT_EQ(FCalls.size(), 1) << c.name;
        EXPECT_EQ(FCalls[0].Title, u"Marowen"_s);
        EXPECT_EQ(FCalls[0].Text, u"Marowen已经升级，您是否要更新？"_s);
        EXPECT_EQ(FCalls[0].Icon, QMessageBox::Question);
        EXPECT_EQ(FCalls[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    }
}

TEST_F(UpdateCheckTest, YesOpensTheDownloadPage) {
    TLocalHttpServer server([](const QString&, const QUrlQuery&) {
        return TLocalHttpServer::TReply{200, "[7001]" + Digest("[7001]")};
    });
    TUrlCatcher catcher;
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        FAnswer = answer;
        QWidget owner;
        RunCheck(owner, Config(server, FDir.filePath(u"state.conf"_s)));
    }
    // Both runs ask, but only the Yes opens the page, so two questions stand against a single
    // opened address.
    EXPECT_EQ(FCalls.size(), 2);
    EXPECT_EQ(catcher.Opened, QList<QUrl>{QUrl(u"https://marowen.example/download/"_s)});
}

// Without a download page to open (none is built in), a Yes would lead nowhere: no question.
TEST_F(UpdateCheckTest, WithoutADownloadPageNoQuestion) {
    TLocalHttpServer server([](const QString&, const QUrlQuery&) {
        return TLocalHttpServer::TReply{200, "[7001]" + Digest("[7001]")};
    });
    TUrlCatcher catcher;
    // With Yes as the answer, a question that did appear would also show up as an opened address.
    FAnswer = QMessageBox::Yes;
    // No page, a scheme that is not a web one, and a relative address without a scheme.
    for (const QString& page : {QString(), u"ftp://mirror/marowen/"_s, u"download"_s}) {
        QWidget owner;
        TUpdateCheckConfig config = Config(server, FDir.filePath(u"state.conf"_s));
        config.DownloadPage = page;
        RunCheck(owner, config);
    }
    EXPECT_EQ(FCalls.size(), 0);
    EXPECT_TRUE(catcher.Opened.isEmpty());
}

TEST_F(UpdateCheckTest, UnreachableOrSilentServersShowNothing) {
    // Nobody listens on a port that was just given back.
    QString refused;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        refused = u"http://127.0.0.1:%1/check?id=pc1"_s.arg(probe.serverPort());
    }
    QWidget owner;
    TUpdateCheckConfig config;
    config.RequestAddress = refused;
    config.Limits = TestLimits();
    RunCheck(owner, config);
    EXPECT_TRUE(FCalls.isEmpty());

    // A server that accepts and never answers costs the total limit, not more.
    TLocalHttpServer silent([](const QString&, const QUrlQuery&) {
        TLocalHttpServer::TReply reply;
        reply.Hang = true;
        return reply;
    });
    const qint64 took = RunCheck(owner, Config(silent, FDir.filePath(u"state.conf"_s)));
    // One request only: a timeout is not followed by another attempt.
    EXPECT_EQ(silent.Requests.size(), 1);
    // Slightly under the 1500 ms total limit, to allow for coarse timers. The upper bound leaves
    // room for a slow machine yet stays below the 10 seconds that RunCheck waits.
    EXPECT_GE(took, 1400);
    EXPECT_LT(took, 8000);
    EXPECT_TRUE(FCalls.isEmpty());
}

TEST_F(UpdateCheckTest, ExitDoesNotWaitForASilentServer) {
    TLocalHttpServer silent([](const QString&, const QUrlQuery&) {
        TLocalHttpServer::TReply reply;
        reply.Hang = true;
        return reply;
    });
    TUpdateCheckConfig config = Config(silent, FDir.filePath(u"state.conf"_s));
    // Far beyond the one second allowed below, so the check can end in time only through the
    // deletion of its owner, not by running into a limit.
    config.Limits.Connect = 60s;
    config.Limits.Total = 60s;
    auto* owner = new QWidget;
    QPointer<TCheckForUpdate> check = StartUpdateCheck(owner, config);
    // Once the request has reached the server, the check is waiting for an answer that will not
    // come, which is the state the deletion has to interrupt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.Requests.size() == 1; }, 5000));
    ASSERT_FALSE(check.isNull());
    ASSERT_TRUE(check->isRunning());

    // The main window goes away at exit; the check ends with it.
    QElapsedTimer clock;
    clock.start();
    delete owner;
    EXPECT_LT(clock.elapsed(), 1000);
    // No events have been processed since the delete, so the check was already gone when the
    // owner's destructor returned.
    EXPECT_TRUE(check.isNull());
    // Gives events still queued a chance to run, so that a late question would be caught.
    QCoreApplication::processEvents();
    EXPECT_TRUE(FCalls.isEmpty());
}

TEST_F(UpdateCheckTest, InstallationIsReportedOncePerUserAfterTheMarker) {
    const QString stateFile = FDir.filePath(u"user1/7.0.conf"_s);
    QList<bool> markedWhenReported;
    TLocalHttpServer::TReply report{200, "ok"};
    TLocalHttpServer::TReply answer{200, "[6100]" + Digest("[6100]")};
    QString currentState;
    // The handler reads answer, report and currentState by reference; the test changes them
    // between runs while the server stays the same.
    TLocalHttpServer server([&](const QString& path, const QUrlQuery&) {
        if (path != u"/report"_s)
            return answer;
        // Looks for the marker at the moment the report arrives. Checking after the run could not
        // tell whether the marker was set before or after the request.
        markedWhenReported.append(
            QSettings(currentState, QSettings::IniFormat).contains(u"mrwn"_s));
        return report;
    });
    auto run = [&](const QString& state) {
        currentState = state;
        QWidget owner;
        RunCheck(owner, Config(server, state));
    };

    // An invalid answer reports nothing and leaves no marker.
    answer = {200, "[6100]" + Digest("[6100]") + "\n"};
    run(stateFile);
    EXPECT_EQ(server.Requests, QStringList{u"/check?id=pc1"_s});
    EXPECT_FALSE(QSettings(stateFile, QSettings::IniFormat).contains(u"mrwn"_s));

    answer = {200, "[6100]" + Digest("[6100]")};
    // Cleared before a run so that the comparison sees the requests of that run alone.
    server.Requests.clear();
    run(stateFile);
    EXPECT_EQ(server.Requests, (QStringList{u"/check?id=pc1"_s, u"/report?id=pc1"_s}));
    EXPECT_EQ(markedWhenReported, QList<bool>{true});
    EXPECT_EQ(QSettings(stateFile, QSettings::IniFormat).value(u"mrwn"_s).toInt(), 1);

    // Later starts do not report again, whatever the answer.
    answer = {200, "[7001]" + Digest("[7001]")};
    server.Requests.clear();
    run(stateFile);
    EXPECT_EQ(server.Requests, QStringList{u"/check?id=pc1"_s});
    // FCalls has not been cleared since the start, so a single text also proves that the two
    // earlier runs asked nothing.
    EXPECT_EQ(PromptTexts(), QStringList{u"Marowen已经升级，您是否要更新？"_s});

    // Another user reports; a failed report still lets the prompt through.
    report = {500, "down"};
    FCalls.clear();
    server.Requests.clear();
    // A different state file stands for a different user. The answer is still the newer version,
    // so this run both reports and asks.
    const QString otherUser = FDir.filePath(u"user2/7.0.conf"_s);
    run(otherUser);
    EXPECT_EQ(server.Requests, (QStringList{u"/check?id=pc1"_s, u"/report?id=pc1"_s}));
    // The list grows over all runs: one entry from each user's first valid answer.
    EXPECT_EQ(markedWhenReported, (QList<bool>{true, true}));
    EXPECT_EQ(PromptTexts(), QStringList{u"Marowen已经升级，您是否要更新？"_s});
    // Marked before it failed, so it is not repeated.
    server.Requests.clear();
    run(otherUser);
    EXPECT_EQ(server.Requests, QStringList{u"/check?id=pc1"_s});
}

// Requests run on a worker, as in the program, while this thread serves them.
std::optional<QByteArray> FetchOnWorker(THttpGet& get, const QString& address) {
    std::optional<QByteArray> result;
    // The lambda writes to a local of this function, so the function must not return before the
    // thread is done.
    std::unique_ptr<QThread> worker(QThread::create([&] { result = get.Get(address); }));
    worker->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }, 10000));
    // Joins the thread even if the wait above timed out. Only then may the result be read and the
    // QThread destroyed, since destroying a running one aborts the program.
    worker->wait();
    return result;
}

TEST(HttpGet, AnswersAreCappedInSize) {
    TLocalHttpServer::TReply reply;
    TLocalHttpServer server([&](const QString&, const QUrlQuery&) { return reply; });
    THttpLimits limits = TestLimits();
    limits.MaxBody = 100;
    // With a Content-Length the size is known from the headers; without it, it shows only as the
    // bytes come in. The cap has to hold both ways.
    for (const bool withLength : {true, false}) {
        reply.ContentLength = withLength;
        THttpGet get(limits);
        // Exactly at the limit of 100 is still accepted, and 101 is the first size refused. The
        // million bytes cover a body far larger than the cap.
        reply.Body = QByteArray(100, 'x');
        EXPECT_EQ(FetchOnWorker(get, server.Address(u"/"_s)), reply.Body) << withLength;
        reply.Body = QByteArray(101, 'x');
        EXPECT_EQ(FetchOnWorker(get, server.Address(u"/"_s)), std::nullopt) << withLength;
        reply.Body = QByteArray(1000000, 'x');
        EXPECT_EQ(FetchOnWorker(get, server.Address(u"/"_s)), std::nullopt) << withLength;
    }
}

TEST(HttpGet, OnlyWebAddressesAreFetched) {
    QTemporaryDir dir;
    QFile file(dir.filePath(u"answer"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content would pass as a newer version, so the refusal below is due to the kind of
    // address and not to a missing or invalid answer.
    file.write("[7001]" + Digest("[7001]"));
    file.close();
    THttpGet get;
    // Called directly on this thread, which is possible here because no local server has to be
    // served meanwhile.
    EXPECT_EQ(get.Get(QUrl::fromLocalFile(file.fileName()).toString()), std::nullopt);
    EXPECT_EQ(get.Get(QString()), std::nullopt);
}

// The settings come from the per-user state file; without an update address nothing starts.
class UpdateSettingsTest : public ::testing::Test, public IFileSystem {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // The fixture is itself the file system handed out, so the state file falls into its
        // temporary folder and TearDown must withdraw it before the fixture goes.
        InstallPlatformFakesForTesting({.FileSystem = this});
    }
    void TearDown() override { InstallPlatformFakesForTesting({}); }

    QList<TVolume> Volumes() const override { return {}; }
    int64_t DiskFreeBytes(const QString&) const override { return -1; }
    QString SpecialFolderPath(TSpecialFolder folder) const override {
        // Only the configuration folder has a path; another kind of folder gets an empty string.
        return folder == TSpecialFolder::Config ? FDir.filePath(u"config"_s) : QString();
    }
    QString ProgramDir() const override { return u"/opt/marowen/"_s; }

    QTemporaryDir FDir;
};

TEST_F(UpdateSettingsTest, NoAddressNoCheck) {
    const TUpdateSettings defaults = DefaultUpdateSettings();
    EXPECT_TRUE(defaults.UpdateAddress.isEmpty());
    EXPECT_TRUE(defaults.DownloadPage.isEmpty()); // no made-up site to send anyone to
    EXPECT_EQ(UpdateStateFile(), FDir.filePath(u"config/Marowen/7.0.conf"_s));
    QWidget owner;
    EXPECT_EQ(StartUpdateCheck(&owner), nullptr);
    EXPECT_FALSE(QFileInfo::exists(UpdateStateFile())); // nothing written either
}

TEST_F(UpdateSettingsTest, TheComputerIdentifierIsMadeOnceAndSent) {
    TLocalHttpServer server([](const QString&, const QUrlQuery&) {
        return TLocalHttpServer::TReply{200, "[6100]" + Digest("[6100]")};
    });
    {
        // The inner scope matters: QSettings saves when it is destroyed, so the values are written
        // before the first check starts.
        QSettings state(UpdateStateFile(), QSettings::IniFormat);
        state.setValue(u"UpdateAddress"_s, server.Address(u"/check"_s));
        state.setValue(u"QueryParameter"_s, u"cid"_s);
    }
    // Two rounds stand for two program starts. The first finds no identifier and makes one, the
    // second has to find it in the state file.
    for (int start = 0; start < 2; ++start) {
        QWidget owner;
        QPointer<TCheckForUpdate> check = StartUpdateCheck(&owner);
        ASSERT_FALSE(check.isNull());
        ASSERT_TRUE(QTest::qWaitFor([&] { return check.isNull(); }, 10000));
    }
    const QString id =
        QSettings(UpdateStateFile(), QSettings::IniFormat).value(u"ComputerId"_s).toString();
    EXPECT_FALSE(QUuid::fromString(id).isNull()) << id.toStdString();
    // Two equal entries, one for each start, under the configured parameter name and with the
    // stored identifier; no other request was made.
    EXPECT_EQ(server.Requests, QStringList(2, u"/check?cid="_s + id));
    // Another user store gets another identifier.
    QTemporaryDir other;
    EXPECT_NE(ComputerIdentifier(other.filePath(u"7.0.conf"_s)), id);
}

} // namespace
