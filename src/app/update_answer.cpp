/*
 * Checks an answer by length, then for ASCII, then by digest, and hands out the token only when
 * all three hold. The version test expects such a token.
 */
#include "app/update_answer.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr qsizetype kTokenLength = 6;
constexpr qsizetype kDigestLength = 32;

} // namespace

std::optional<QByteArray> UpdateToken(const QByteArray& answer) {
    // Exactly 38 bytes: even a trailing line break makes the answer invalid.
    if (answer.size() != kTokenLength + kDigestLength)
        return std::nullopt;
    const QByteArray token = answer.left(kTokenLength);
    // The digest is taken over the token's characters as ASCII bytes.
    for (const char c : token) {
        if (static_cast<unsigned char>(c) > 0x7F)
            return std::nullopt;
    }
    const QByteArray digest =
        QCryptographicHash::hash(token, QCryptographicHash::Md5).toHex().toUpper();
    // The comparison is case-sensitive, so lower-case digits do not match.
    if (answer.mid(kTokenLength) != digest)
        return std::nullopt;
    return token;
}

bool IsNewerVersion(const QByteArray& token) {
    // "[7001]" is newer, "[7000]" itself is not.
    return token > QByteArrayLiteral("[7000]");
}

QString AddressWithQuery(const QString& address, const QString& parameter, const QString& value) {
    QUrl url(address);
    QUrlQuery query(url);
    // Encoded beforehand so that a delimiter in the value cannot split the query: "a&b" goes in as
    // "a%26b". Items already in the address stay.
    query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(parameter)),
                       QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}
