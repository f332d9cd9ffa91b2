/*
 * Makes handle tokens and derives from them the path where a request's answer appears.
 */
#include "platform/wayland/portal_request.h"

#include <QAtomicInteger>
#include <unistd.h>

QString NewPortalToken() {
    static QAtomicInteger<uint> counter;
    return QStringLiteral("marowen_%1_%2").arg(::getpid()).arg(counter.fetchAndAddOrdered(1));
}

QString PortalRequestPath(const QDBusConnection& bus, const QString& token) {
    // A unique name of ":1.42" becomes "1_42": the colon is cut off and dots, which object paths
    // do not allow, are replaced.
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    return PortalPath + QStringLiteral("/request/") + sender + u'/' + token;
}
