#pragma once

#include "platform/desktop_shortcuts.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;

// The desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts) over a session
// bus connection: CreateSession, then BindShortcuts, each answered by its Request's Response
// signal, which the event loop delivers; Activated signals of the session become presses.
// UI thread only.
class TPortalGlobalShortcuts : public QObject, public IDesktopShortcuts {
    Q_OBJECT
public:
    explicit TPortalGlobalShortcuts(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~TPortalGlobalShortcuts() override;

    // Whether the portal on `bus` has the interface (its version property answers); a missing
    // portal, or one without it, answers at once with an error.
    static bool Offered(const QDBusConnection& bus = QDBusConnection::sessionBus());

    void Bind(const std::vector<TDesktopShortcut>& shortcuts) override;
    void SetActivatedHandler(std::function<void(const QString& id)> handler) override {
        FActivated = std::move(handler);
    }

    // The portal session once CreateSession was answered; empty before and when refused.
    QString SessionHandle() const { return FSession; }

private Q_SLOTS:
    void SessionCreated(uint code, const QVariantMap& results);
    void ShortcutsBound(uint code, const QVariantMap& results);
    void Activated(const QDBusMessage& message);

private:
    // Calls `method` with a fresh handle_token in `options` (the last argument), answered on
    // `slot`; false when the call fails.
    bool Request(const QString& method, QVariantList arguments, QVariantMap options,
                 const char* slot);
    void SendBind();

    QDBusConnection FBus;
    QString FSession;
    QString FPendingRequest; // the Response subscribed to
    const char* FPendingSlot = nullptr;
    std::vector<TDesktopShortcut> FShortcuts;
    std::function<void(const QString& id)> FActivated;
};
