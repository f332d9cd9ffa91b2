#pragma once

#include <QString>
#include <stdexcept>

// A failure of the options layer, carrying the message shown to the user.
class EOptionsError : public std::runtime_error {
public:
    explicit EOptionsError(const QString& message)
        : std::runtime_error(message.toStdString()), Message(message) {}

    QString Message;
};
