/*
 * Registers a set of shortcuts with the desktop's portal and turns the portal's activation signals
 * into calls of the stored handler. Bind keeps the list and opens a session first if there is
 * none; SessionCreated stores the session's path and then sends the list through SendBind. Both
 * portal calls go through Request, which subscribes to the answer and records its path in
 * FPendingRequest; the slot that receives the answer drops that subscription again. While FSession
 * is empty no list is sent and activations are ignored.
 */
#include "platform/wayland/portal_global_shortcuts.h"

#include "platform/wayland/portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>

namespace {

const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
constexpr int ShortcutsCallTimeoutMs = 5000;

// One (sa{sv}) entry of BindShortcuts: the id and its description and preferred trigger.
struct TPortalShortcut {
    QString Id;
    QVariantMap Options;
};

// The structure brackets make the two fields one value; without them they would be marshalled as
// two separate ones. The field order must match the reading operator below.
QDBusArgument& operator<<(QDBusArgument& argument, const TPortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.Id << shortcut.Options;
    argument.endStructure();
    return argument;
}

// Registration needs both operators, although this code only ever sends the type.
const QDBusArgument& operator>>(const QDBusArgument& argument, TPortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.Id >> shortcut.Options;
    argument.endStructure();
    return argument;
}

// The function-local static runs the registration once, on the first call. Both the entry and its
// list must be known to Qt D-Bus before SendBind can put a list into a message.
void RegisterTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<TPortalShortcut>();
        qDBusRegisterMetaType<QList<TPortalShortcut>>();
        return true;
    }();
    (void)registered;
}

} // namespace

// Stands outside the anonymous namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(TPortalShortcut)

TPortalGlobalShortcuts::TPortalGlobalShortcuts(const QDBusConnection& bus) : FBus(bus) {
    RegisterTypes();
    FBus.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("Activated"), this,
                 SLOT(Activated(QDBusMessage)));
}

TPortalGlobalShortcuts::~TPortalGlobalShortcuts() {
    FBus.disconnect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("Activated"),
                    this, SLOT(Activated(QDBusMessage)));
    if (!FPendingRequest.isEmpty())
        FBus.disconnect(PortalService, FPendingRequest, PortalRequestInterface,
                        QStringLiteral("Response"), this, FPendingSlot);
    // Sent without waiting for a reply, so the portal cannot hold up the destruction.
    if (!FSession.isEmpty())
        FBus.send(QDBusMessage::createMethodCall(PortalService, FSession,
                                                 QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Close")));
}

bool TPortalGlobalShortcuts::Offered(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get.setArguments({ShortcutsInterface, QStringLiteral("version")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, ShortcutsCallTimeoutMs);
    // The property arrives wrapped in a D-Bus variant, hence the double unwrapping. An error
    // reply, a timeout and version 0 all count as not offered.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt() > 0;
}

bool TPortalGlobalShortcuts::Request(const QString& method, QVariantList arguments,
                                     QVariantMap options, const char* slot) {
    const QString token = NewPortalToken();
    const QString path = PortalRequestPath(FBus, token);
    // Subscribed before the call: the answer may come before the call's reply.
    FBus.connect(PortalService, path, PortalRequestInterface, QStringLiteral("Response"), this,
                 slot);
    // Kept so that the answer's slot and the destructor know which subscription to drop.
    FPendingRequest = path;
    FPendingSlot = slot;
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalService, PortalPath, ShortcutsInterface, method);
    call.setArguments(arguments);
    // The call itself returns at once; only the Response waits for the user.
    const QDBusMessage reply = FBus.call(call, QDBus::Block, ShortcutsCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    FBus.disconnect(PortalService, path, PortalRequestInterface, QStringLiteral("Response"), this,
                    slot);
    // With no request pending, a later Bind can start over instead of waiting for an answer.
    FPendingRequest.clear();
    return false;
}

// The latest list replaces the earlier one even while the session is being created. Bind(A) and
// then Bind(B) before the answer lead to one CreateSession and one BindShortcuts, which carries B.
void TPortalGlobalShortcuts::Bind(const std::vector<TDesktopShortcut>& shortcuts) {
    FShortcuts = shortcuts;
    if (!FSession.isEmpty()) {
        SendBind();
        return;
    }
    if (!FPendingRequest.isEmpty())
        return; // the session is on its way; the bind follows it
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), NewPortalToken());
    Request(QStringLiteral("CreateSession"), {}, options, SLOT(SessionCreated(uint, QVariantMap)));
}

void TPortalGlobalShortcuts::SessionCreated(uint code, const QVariantMap& results) {
    FBus.disconnect(PortalService, FPendingRequest, PortalRequestInterface,
                    QStringLiteral("Response"), this, SLOT(SessionCreated(uint, QVariantMap)));
    FPendingRequest.clear();
    // Any code but 0 means there is no session; FSession stays empty, so the next Bind asks for
    // one again.
    if (code != 0)
        return;
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // The handle is accepted both as an object path and as a plain string.
    FSession = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                    : handle.toString();
    if (!FSession.isEmpty() && !FShortcuts.empty())
        SendBind();
}

void TPortalGlobalShortcuts::SendBind() {
    QList<TPortalShortcut> list;
    for (const TDesktopShortcut& s : FShortcuts) {
        TPortalShortcut entry{s.Id, {}};
        entry.Options.insert(QStringLiteral("description"), s.Description);
        // Without a preferred key the option is left out rather than sent empty.
        if (!s.PreferredKey.isEmpty())
            entry.Options.insert(QStringLiteral("preferred_trigger"), s.PreferredKey);
        list.append(entry);
    }
    Request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(FSession)), QVariant::fromValue(list), QString()},
            {}, SLOT(ShortcutsBound(uint, QVariantMap)));
}

// The keys the user chose are the desktop's business: nothing to keep.
void TPortalGlobalShortcuts::ShortcutsBound(uint, const QVariantMap&) {
    FBus.disconnect(PortalService, FPendingRequest, PortalRequestInterface,
                    QStringLiteral("Response"), this, SLOT(ShortcutsBound(uint, QVariantMap)));
    FPendingRequest.clear();
}

// Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options): every session's
// presses come on the portal's one path; only this session's are ours.
void TPortalGlobalShortcuts::Activated(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The size check covers both indexes used below.
    if (args.size() < 2 || FSession.isEmpty() || !FActivated)
        return;
    if (qvariant_cast<QDBusObjectPath>(args[0]).path() == FSession)
        FActivated(args[1].toString());
}
