/*
 * Leads a screen-cast session through the portal and ends with a PipeWire node and descriptor for
 * the caller. Open runs the steps in order, since each needs the session handle or the state left
 * by the one before, and every step with a Response goes through TImpl::Request. That call blocks
 * in TPortalResponses::Wait while the receiver's thread takes the signal and stores it by request
 * path. Cancel comes from another thread: it sets lasting flags, wakes the wait and asks the
 * portal to close the pending request. Close destroys TImpl, which ends the session, the thread
 * and the private bus connection.
 */
#include "platform/wayland/portal_screen_cast.h"

#include "platform/wayland/portal_request.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QThread>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

const QString ScreenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Limits the calls and the answers that need no user; the steps that may show a dialog wait for
// ChoiceTimeoutMs instead.
constexpr int ScreenCastCallTimeoutMs = 30000;
// The user may take a while to choose in the desktop's dialog.
constexpr int ChoiceTimeoutMs = 10 * 60 * 1000;

// Bits of the portal's cursor mode mask: Open tests them against the modes on offer and sends one
// of them.
constexpr uint32_t CursorHidden = 1;
constexpr uint32_t CursorEmbedded = 2;
constexpr uint32_t PersistUntilRevoked = 2;

// Reads one property of the screen-cast interface. A failure gives an invalid QVariant, which
// toUInt turns into 0, so callers see a missing portal as version 0 or as an empty mask.
QVariant PortalProperty(const QDBusConnection& bus, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get.setArguments({ScreenCastInterface, name});
    const QDBusMessage reply = bus.call(get, QDBus::Block, ScreenCastCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// Collapses line breaks and runs of spaces, so that a D-Bus error text fits into a one-sentence
// message.
QString OneLine(const QString& text) {
    return text.simplified();
}

// The (ii) pair of a stream property.
QSize ReadPair(const QVariant& value) {
    // A structure inside an a{sv} map stays a QDBusArgument until it is read. A missing property
    // fails this test and gives an invalid size, which isEmpty() reports as empty.
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    int first = 0, second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return {first, second};
}

} // namespace

// Receives the portal's Response signals on the thread it lives on and hands them to the
// thread that waits for them.
class TPortalResponses : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // The default code is a failure, so a response that was never filled in cannot pass for
    // success.
    struct TResponse {
        uint Code = 2;
        QVariantMap Results;
    };

    // Any thread: waits up to `ms` for the response on `path`; false on timeout and once
    // cancelled.
    bool Wait(const QString& path, int ms, TResponse& response) {
        std::unique_lock lock(FMutex);
        // The predicate looks at the stored state, so a response or a cancel that came before the
        // wait began ends it at once, and spurious wakeups do no harm. Cancelling wins even when
        // the response is there too.
        if (!FCond.wait_for(lock, std::chrono::milliseconds(ms),
                            [&] { return FCancelled || FResponses.count(path) > 0; }) ||
            FCancelled)
            return false;
        response = FResponses[path];
        // Each path serves one request, so its entry is taken out once read.
        FResponses.erase(path);
        return true;
    }

    // Any thread.
    void Cancel() {
        {
            std::lock_guard lock(FMutex);
            // Never reset: every later Wait on this receiver fails at once as well.
            FCancelled = true;
        }
        FCond.notify_all();
    }
    bool Cancelled() {
        std::lock_guard lock(FMutex);
        return FCancelled;
    }

public Q_SLOTS:
    // The receiver's thread.
    void Response(uint code, const QVariantMap& results) {
        {
            std::lock_guard lock(FMutex);
            // The path of the signal's message, available through QDBusContext during the slot,
            // tells which request is answered. Storing by path lets a response arrive before its
            // waiter.
            FResponses[message().path()] = {code, results};
        }
        FCond.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FCond;
    std::map<QString, TResponse> FResponses;
    bool FCancelled = false;
};

// A connection of its own: the shared session bus connection delivers nothing until the main
// thread's event loop runs, and the start blocks that thread.
QDBusConnection OpenPrivateBus() {
    static QAtomicInteger<uint> counter;
    // connectToBus returns the existing connection when a name is already in use, so the counter
    // gives every object a name of its own.
    return QDBusConnection::connectToBus(
        QDBusConnection::SessionBus,
        QStringLiteral("marowen-screen-cast-%1").arg(counter.fetchAndAddOrdered(1)));
}

struct TPortalScreenCast::TImpl {
    QDBusConnection Bus = OpenPrivateBus();
    QThread Thread;
    TPortalResponses* Receiver = nullptr; // lives on Thread while it runs
    QString SessionHandle;
    // The request whose answer is awaited; Cancel withdraws it.
    std::mutex PendingMutex;
    QString PendingRequest;

    // Any thread.
    void Cancel() {
        // The waiter is woken first and does not depend on the portal. Close on the request object
        // then asks the desktop to take its dialog away; send does not wait for a reply.
        Receiver->Cancel();
        std::lock_guard lock(PendingMutex);
        if (!PendingRequest.isEmpty())
            Bus.send(QDBusMessage::createMethodCall(
                PortalService, PendingRequest, PortalRequestInterface, QStringLiteral("Close")));
    }
    // PendingRequest is written by the thread in Request and read by Cancel on another, hence the
    // mutex.
    void SetPending(const QString& path) {
        std::lock_guard lock(PendingMutex);
        PendingRequest = path;
    }

    TImpl() {
        Thread.setObjectName(QStringLiteral("portal responses"));
        Receiver = new TPortalResponses;
        // Moving the receiver makes its slot run in the new thread's event loop, which stays free
        // while the opening thread blocks in Wait. An object with a parent could not be moved.
        Receiver->moveToThread(&Thread);
        Thread.start();
    }
    ~TImpl() {
        // The session is closed first, while the connection still works, and with a short limit so
        // that a silent portal delays the destruction by about two seconds at most.
        if (!SessionHandle.isEmpty()) {
            // The portal ends the cast and its PipeWire node (it would also when this
            // connection goes, which follows).
            Bus.call(QDBusMessage::createMethodCall(PortalService, SessionHandle, SessionInterface,
                                                    QStringLiteral("Close")),
                     QDBus::Block, 2000);
        }
        Thread.quit();
        // After the wait no slot can be running, so the receiver may be deleted from this thread.
        Thread.wait();
        delete Receiver;
        const QString name = Bus.name();
        // Qt closes a connection only once no QDBusConnection object refers to it, so the member
        // lets go before the disconnect by name.
        Bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
    }

    // One portal request: its Response subscribed before the call, then awaited.
    bool Request(const QString& method, QVariantList arguments, QVariantMap options, int waitMs,
                 TPortalResponses::TResponse& response, QString& error) {
        const QString token = NewPortalToken();
        QString path = PortalRequestPath(Bus, token);
        // Connect and disconnect must name the same service, path, interface, signal and slot to
        // match; one lambda keeps them alike.
        const auto subscribe = [this](const QString& p, bool on) {
            if (on)
                return Bus.connect(PortalService, p, PortalRequestInterface,
                                   QStringLiteral("Response"), Receiver,
                                   SLOT(Response(uint, QVariantMap)));
            return Bus.disconnect(PortalService, p, PortalRequestInterface,
                                  QStringLiteral("Response"), Receiver,
                                  SLOT(Response(uint, QVariantMap)));
        };
        // A response that comes while the call below still blocks is stored by the receiver's
        // thread, and Wait finds it afterwards.
        subscribe(path, true);
        options.insert(QStringLiteral("handle_token"), token);
        arguments.append(options);
        QDBusMessage call =
            QDBusMessage::createMethodCall(PortalService, PortalPath, ScreenCastInterface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = Bus.call(call, QDBus::Block, ScreenCastCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            subscribe(path, false);
            error = QStringLiteral("The desktop's screen-cast portal cannot be used (%1): %2")
                        .arg(method, OneLine(reply.errorMessage()));
            return false;
        }
        // Portals older than handle_token answer on a path of their own choosing.
        const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
        // The reply names the request object actually used. If it differs from the predicted path,
        // the subscription, the pending path and the wait all have to follow it.
        if (!handle.isEmpty() && handle != path) {
            subscribe(path, false);
            path = handle;
            subscribe(path, true);
        }
        SetPending(path);
        const bool answered = Receiver->Wait(path, waitMs, response);
        // Once the wait is over nothing is left to withdraw, so a later Cancel sends no Close for
        // this request.
        SetPending(QString());
        subscribe(path, false);
        // Checked before the missing answer: a cancelled wait also returns false and would
        // otherwise be reported as a timeout.
        if (Receiver->Cancelled()) {
            error = CancelledText();
            return false;
        }
        if (!answered) {
            error =
                QStringLiteral("The desktop's screen-cast portal did not answer (%1)").arg(method);
            return false;
        }
        // Code 1 is the user's refusal and gets its own wording; the other non-zero codes are
        // reported as a failure of the step.
        if (response.Code == 1) {
            error = QStringLiteral("Screen recording was not allowed: the request to share the "
                                   "screen was refused or cancelled");
            return false;
        }
        if (response.Code != 0) {
            error = QStringLiteral("The desktop's screen-cast portal could not share the screen "
                                   "(%1 failed)")
                        .arg(method);
            return false;
        }
        return true;
    }
};

TPortalScreenCast::TPortalScreenCast() = default;

TPortalScreenCast::~TPortalScreenCast() {
    Close();
}

QString TPortalScreenCast::CancelledText() {
    return QStringLiteral("The start of the screen recording was cancelled");
}

// The flag is set even when no session exists, so an Open that starts later sees it. The lock is
// held through the inner call, which keeps Close from destroying TImpl meanwhile.
void TPortalScreenCast::Cancel() {
    std::lock_guard lock(FCancelMutex);
    FCancelled = true;
    if (FImpl)
        FImpl->Cancel();
}

// FImpl is moved out under the lock, so a concurrent Cancel finds either the whole object or null.
// A descriptor that was never taken is closed here; a taken one has left -1 behind.
void TPortalScreenCast::Close() {
    std::unique_ptr<TImpl> impl;
    {
        std::lock_guard lock(FCancelMutex);
        impl = std::move(FImpl);
    }
    impl.reset(); // closes the session, outside the lock: that waits for the portal
    if (FPipeWireFd >= 0)
        ::close(FPipeWireFd);
    FPipeWireFd = -1;
}

uint32_t TPortalScreenCast::AvailableSourceTypes() {
    // A method call needs no dispatching: the shared connection serves.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    return PortalProperty(bus, QStringLiteral("AvailableSourceTypes")).toUInt();
}

// Ownership passes to the caller and Close no longer touches the descriptor. A second call returns
// -1.
int TPortalScreenCast::TakePipeWireFd() {
    const int fd = FPipeWireFd;
    FPipeWireFd = -1;
    return fd;
}

bool TPortalScreenCast::Open(const TOptions& options, QString& error) {
    if (!QCoreApplication::instance()) {
        error = QStringLiteral("The screen-cast portal needs an application object");
        return false;
    }
    // Drops an earlier session and its untaken descriptor before a new one starts.
    Close();
    {
        // Testing the flag and creating FImpl under one lock leaves no gap: a Cancel either comes
        // before and is seen here, or comes after and reaches the new object.
        std::lock_guard lock(FCancelMutex);
        if (FCancelled) {
            error = CancelledText();
            return false;
        }
        FImpl = std::make_unique<TImpl>();
    }
    // From here on, a failed return leaves FImpl in place; Close, the next Open or the destructor
    // cleans it up.
    TImpl& d = *FImpl;
    if (!d.Bus.isConnected()) {
        error = QStringLiteral("There is no D-Bus session bus, so the desktop's screen-cast "
                               "portal cannot be reached");
        return false;
    }
    const uint32_t version = PortalProperty(d.Bus, QStringLiteral("version")).toUInt();
    if (version == 0) {
        error = QStringLiteral("This desktop offers no screen-cast portal "
                               "(org.freedesktop.portal.ScreenCast); install xdg-desktop-portal "
                               "and the desktop's portal backend");
        return false;
    }
    const uint32_t sourceTypes =
        PortalProperty(d.Bus, QStringLiteral("AvailableSourceTypes")).toUInt();
    const uint32_t wanted = options.Window ? WindowSource : MonitorSource;
    // With a mask of 1 (monitors only) and a window wanted, 1 & 2 is 0 and the start ends here,
    // before the user is asked anything.
    if (!(sourceTypes & wanted)) {
        error = options.Window
                    ? QStringLiteral("This desktop shares whole screens only, not single "
                                     "windows: record the full screen or an area instead")
                    : QStringLiteral("This desktop's screen-cast portal offers no screens");
        return false;
    }

    TPortalResponses::TResponse response;
    QVariantMap createOptions;
    createOptions.insert(QStringLiteral("session_handle_token"), NewPortalToken());
    if (!d.Request(QStringLiteral("CreateSession"), {}, createOptions, ScreenCastCallTimeoutMs,
                   response, error))
        return false;
    const QVariant handle = response.Results.value(QStringLiteral("session_handle"));
    d.SessionHandle = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                           : handle.toString();
    if (d.SessionHandle.isEmpty()) {
        error = QStringLiteral("The desktop's screen-cast portal opened no session");
        return false;
    }
    const QVariant session = QVariant::fromValue(QDBusObjectPath(d.SessionHandle));

    QVariantMap select;
    // The value has to stay a 32-bit unsigned integer, since the QVariant's type decides the D-Bus
    // type that is sent.
    select.insert(QStringLiteral("types"), wanted);
    select.insert(QStringLiteral("multiple"), false);
    if (version >= 2) {
        const uint32_t cursorModes =
            PortalProperty(d.Bus, QStringLiteral("AvailableCursorModes")).toUInt();
        // With modes 3 and the pointer wanted, 3 & 2 is set and the embedded mode is chosen; with
        // modes 1 it falls back to hidden.
        const uint32_t cursor =
            options.Cursor && (cursorModes & CursorEmbedded) ? CursorEmbedded : CursorHidden;
        // A mode that the portal does not list is not sent, which leaves the choice to the portal.
        if (cursorModes & cursor)
            select.insert(QStringLiteral("cursor_mode"), cursor);
    }
    if (version >= 4) {
        select.insert(QStringLiteral("persist_mode"), PersistUntilRevoked);
        if (!options.RestoreToken.isEmpty())
            select.insert(QStringLiteral("restore_token"), options.RestoreToken);
    }
    if (!d.Request(QStringLiteral("SelectSources"), {session}, select, ChoiceTimeoutMs, response,
                   error))
        return false;

    if (!d.Request(QStringLiteral("Start"), {session, QString()}, {}, ChoiceTimeoutMs, response,
                   error))
        return false;
    // Taken over even when empty, so a token from an earlier Open does not linger.
    FRestoreToken = response.Results.value(QStringLiteral("restore_token")).toString();
    bool found = false;
    const QVariant streams = response.Results.value(QStringLiteral("streams"));
    if (streams.canConvert<QDBusArgument>()) {
        const QDBusArgument list = streams.value<QDBusArgument>();
        list.beginArray();
        // Only the first stream is used, as SelectSources asked for a single source. Each element
        // is a node id and a property map, and they must be read in that order.
        while (!list.atEnd() && !found) {
            uint node = 0;
            QVariantMap properties;
            list.beginStructure();
            list >> node >> properties;
            list.endStructure();
            FNode = node;
            FSize = ReadPair(properties.value(QStringLiteral("size")));
            found = true;
        }
        list.endArray();
    }
    if (!found) {
        error = QStringLiteral("The desktop's screen-cast portal shared no screen");
        return false;
    }

    QDBusMessage open = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenCastInterface, QStringLiteral("OpenPipeWireRemote"));
    open.setArguments({session, QVariantMap()});
    const QDBusMessage reply = d.Bus.call(open, QDBus::Block, ScreenCastCallTimeoutMs);
    const QDBusUnixFileDescriptor fd = reply.arguments().value(0).value<QDBusUnixFileDescriptor>();
    // On an error reply the argument list has no descriptor, so value(0) gives an invalid one
    // instead of reading out of range.
    if (reply.type() != QDBusMessage::ReplyMessage || !fd.isValid()) {
        error = QStringLiteral("The desktop's screen-cast portal gave no PipeWire connection: %1")
                    .arg(OneLine(reply.errorMessage()));
        return false;
    }
    // The descriptor object closes its own copy.
    FPipeWireFd = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (FPipeWireFd < 0) {
        error = QStringLiteral("The PipeWire connection of the screen cast cannot be kept");
        return false;
    }
    return true;
}

#include "portal_screen_cast.moc"
