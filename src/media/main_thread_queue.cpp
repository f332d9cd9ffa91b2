#include "media/main_thread_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <mutex>

namespace {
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
    QMetaObject::invokeMethod(QueueObject(), std::move(ACall), Qt::QueuedConnection);
}

void TMainThreadQueue::RunBlocking(const std::function<void()>& ACall) {
    if (!Available() || IsMainThread()) {
        ACall();
        return;
    }
    QMetaObject::invokeMethod(
        QueueObject(), [&ACall] { ACall(); }, Qt::BlockingQueuedConnection);
}

void TMainThreadQueue::ServePending() {
    if (IsMainThread())
        QCoreApplication::sendPostedEvents(QueueObject(), QEvent::MetaCall);
}
