#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The update server's answer: a six-character status token followed by the MD5 digest of the
// token as 32 upper-case hexadecimal digits, nothing before or after. Returns the token of a
// valid answer, nothing otherwise. Any thread.
std::optional<QByteArray> UpdateToken(const QByteArray& answer);

// Whether a valid token announces a newer version: greater than "[7000]" byte by byte.
// Any thread.
bool IsNewerVersion(const QByteArray& token);

// `address` with one more query item, `parameter`=`value`, percent-encoded. Any thread.
QString AddressWithQuery(const QString& address, const QString& parameter, const QString& value);
