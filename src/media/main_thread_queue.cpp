#include "media/main_thread_queue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// The calls wait in our own queue, guarded by a standard mutex, and a queued Qt call only
// tells the main thread to run them: the hand-over stays visible to thread checkers, which
// do not see Qt's own locks.
std::mutex g_mutex;
std::deque<std::function<void()>> g_calls;

// Created on first use and moved to the main thread; it lives as long as the process.
QObject* QueueObject() {
    static std::once_flag once;
    static QObject* object = nullptr;
    std::call_once(once, [] {
        object = new QObject;
        object->moveToThread(QCoreApplication::instance()->thread());
    });
    return object;
}

void RunQueued() {
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(g_mutex);
            if (g_calls.empty())
                return;
            call = std::move(g_calls.front());
            g_calls.pop_front();
        }
        call();
    }
}

} // namespace

bool TMainThreadQueue::Available() {
    return QCoreApplication::instance() != nullptr;
}

bool TMainThreadQueue::IsMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void TMainThreadQueue::Post(std::function<void()> ACall) {
    if (!Available()) {
        ACall();
        return;
    }
    {
        std::lock_guard lock(g_mutex);
        g_calls.push_back(std::move(ACall));
    }
    QMetaObject::invokeMethod(QueueObject(), &RunQueued, Qt::QueuedConnection);
}

void TMainThreadQueue::RunBlocking(const std::function<void()>& ACall) {
    if (!Available() || IsMainThread()) {
        ACall();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    Post([&] {
        ACall();
        std::lock_guard lock(doneMutex);
        done = true;
        doneChanged.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneChanged.wait(lock, [&] { return done; });
}

void TMainThreadQueue::ServePending() {
    if (IsMainThread())
        RunQueued();
}
