#pragma once

#include <functional>

// Carries calls from worker threads to the Qt main thread through one queue object that lives
// there, so that a main thread waiting for workers can serve exactly these calls.
class TMainThreadQueue {
public:
    // Any thread. True when a Qt application object exists.
    static bool Available();
    // Any thread.
    static bool IsMainThread();
    // Any thread. Queues the call; without an application it runs at once.
    static void Post(std::function<void()> ACall);
    // Any thread. Runs the call on the main thread and waits for it; on the main thread, or
    // without an application, it runs at once.
    static void RunBlocking(const std::function<void()>& ACall);
    // Main thread. Runs the calls queued so far.
    static void ServePending();
};
