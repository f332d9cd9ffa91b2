#pragma once

#include <QDBusConnection>
#include <QString>

// What every call of the desktop portal shares: its address, the Request object that carries
// the answer, and the handle tokens that name that object in advance. Any thread.
inline const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString PortalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// A token unique in this process, for handle_token and session_handle_token.
QString NewPortalToken();
// The path of the Request object that a call with `token` made on `bus` answers through; its
// Response is subscribed before the call, since the answer may come before the call's reply.
QString PortalRequestPath(const QDBusConnection& bus, const QString& token);
