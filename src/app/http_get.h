#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>

// What one request may cost at most.
struct THttpLimits {
    std::chrono::milliseconds Connect{10000}; // until the connection stands
    std::chrono::milliseconds Total{30000};   // for the whole request
    qsizetype MaxBody = 64 * 1024;            // a longer answer is a failure
};

// Plain GET requests over HTTP or HTTPS (certificates verified) through libcurl, one at a
// time, which another thread can cancel at once.
class THttpGet {
public:
    explicit THttpGet(const THttpLimits& limits = THttpLimits());
    ~THttpGet();
    THttpGet(const THttpGet&) = delete;
    THttpGet& operator=(const THttpGet&) = delete;

    // The body of a 2xx answer; nothing when the request fails, times out, answers with
    // another status, sends more than the limit or is cancelled. The owning worker thread.
    std::optional<QByteArray> Get(const QString& address);
    // Ends a running Get at once and fails every later one. Any thread.
    void Cancel();
    // Any thread.
    bool Cancelled() const { return FCancelled.load(); }

private:
    THttpLimits FLimits;
    void* FMulti = nullptr; // CURLM*
    std::atomic<bool> FCancelled{false};
};

// Prepares libcurl for use on several threads; call once on the UI thread before the first
// request. Later calls do nothing.
void InitHttpGet();
