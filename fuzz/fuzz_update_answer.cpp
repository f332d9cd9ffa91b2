// The update server's answer and the addresses built for the check. The whole input is taken
// as an answer: a token comes only from an answer of exactly the token and its digest, and
// nothing may follow it. The input split at line ends gives an address, a parameter and a
// value: the value added to a valid address reads back unchanged as the last query item.
#include "app/update_answer.h"

#include <QList>
#include <QUrl>
#include <QUrlQuery>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QByteArray> token = UpdateToken(answer)) {
        if (token->size() != 6 || !answer.startsWith(*token))
            std::abort();
        IsNewerVersion(*token);
        if (UpdateToken(answer + '\n') || UpdateToken(' ' + answer))
            std::abort(); // something around a valid answer makes it invalid
    }

    const QList<QByteArray> parts = answer.split('\n');
    if (parts.size() < 3)
        return 0;
    const QString address = QString::fromUtf8(parts[0]);
    const QString parameter = QString::fromUtf8(parts[1]);
    const QString value = QString::fromUtf8(parts[2]);
    const QString built = AddressWithQuery(address, parameter, value);
    const QUrl given(address);
    if (!given.isValid() || given.hasFragment() || parameter.isEmpty())
        return 0;
    const QUrl url(built, QUrl::StrictMode);
    if (!url.isValid())
        std::abort();
    const QList<QPair<QString, QString>> items =
        QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    if (items.isEmpty() || items.last().first != parameter || items.last().second != value)
        std::abort(); // the value leaked into the address or another item
    return 0;
}
