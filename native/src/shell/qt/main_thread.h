#pragma once
// Carrying a call to the thread that owns a QObject (the main thread).
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace wempo {

inline bool on_thread_of(const QObject* owner) { return QThread::currentThread() == owner->thread(); }

// Runs `f` now when already on `owner`'s thread, else queues it there.
template <class F>
void run_on(QObject* owner, F&& f) {
    if (on_thread_of(owner))
        f();
    else
        QMetaObject::invokeMethod(owner, std::forward<F>(f), Qt::QueuedConnection);
}

// Runs `f` on `owner`'s thread and waits for it.
template <class F>
void run_on_and_wait(QObject* owner, F&& f) {
    if (on_thread_of(owner))
        f();
    else
        QMetaObject::invokeMethod(owner, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

}  // namespace wempo
