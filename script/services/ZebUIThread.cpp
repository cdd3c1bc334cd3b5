#include "script/services/ZebUIThread.h"

#include <unistd.h>

#include <sys/eventfd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>

#include "core/ZebLog.h"

namespace {

// The queue outlives every thread that may still post at exit, so it is never destroyed.
struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
    bool wakePending = false;  // an event that will run the queue is on its way to the event loop
};

Queue& TheQueue() {
    static Queue* queue = new Queue;
    return *queue;
}

// Makes Qt's event loop serve the queue: an eventfd that a socket notifier of the user-interface
// thread watches. Waking is a write to the descriptor, so no Qt object or event crosses threads
// (the tasks themselves pass through the queue's lock, where thread checkers see the hand-over),
// and modal loops serve it too. Made on the user-interface thread for the running application,
// never destroyed.
struct Waker {
    QCoreApplication* app = nullptr;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    Waker* previous = nullptr;  // the waker of an earlier application, left as it was
};

std::mutex g_wakerMutex;
Waker* g_waker = nullptr;  // guarded by g_wakerMutex; its fields never change once published

// The waker of the running application, made when called on the user-interface thread.
Waker* CurrentWaker() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(g_wakerMutex);
    if (g_waker != nullptr && g_waker->app == app) return g_waker;
    if (!ZebIsUIThread() || QThread::currentThread() != app->thread()) return nullptr;
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return nullptr;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);  // lives as long as the process
    QObject::connect(notifier, &QSocketNotifier::activated, [fd] {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
        ZebRunUIThreadTasks();
    });
    g_waker = new Waker{app, fd, notifier, g_waker};
    return g_waker;
}

void WakeEventLoop() {
    if (Waker* waker = CurrentWaker()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(waker->fd, &one, sizeof one);
        return;
    }
    // No waker yet, and this is a worker: the application's thread is asked to make one and serve.
    // Starting work on the user-interface thread makes the waker first, so this stays rare.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [] {
                CurrentWaker();
                ZebRunUIThreadTasks();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace

void ZebPostToUIThread(std::function<void()> task) {
    Queue& queue = TheQueue();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.tasks.push_back(std::move(task));
        if (!queue.wakePending && QCoreApplication::instance() != nullptr) {
            queue.wakePending = true;
            wake = true;
        }
    }
    queue.posted.notify_all();
    if (wake) WakeEventLoop();
}

int ZebRunUIThreadTasks() {
    Queue& queue = TheQueue();
    std::size_t count;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.wakePending = false;
        count = queue.tasks.size();
    }
    int ran = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.tasks.empty()) break;
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            ZebLogError("A task of the user-interface thread failed: %s", e.what());
        } catch (...) {
            ZebLogError("%s", "A task of the user-interface thread failed");
        }
        ++ran;
    }
    // What the tasks posted meanwhile runs at the next turn of the event loop.
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (!queue.tasks.empty() && !queue.wakePending && QCoreApplication::instance() != nullptr) {
            queue.wakePending = true;
            wake = true;
        }
    }
    if (wake) WakeEventLoop();
    return ran;
}

void ZebPrepareUIThreadQueue() { CurrentWaker(); }

bool ZebWaitForUIThreadTask(std::chrono::milliseconds timeout) {
    Queue& queue = TheQueue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    return queue.posted.wait_for(lock, timeout, [&] { return !queue.tasks.empty(); });
}

std::size_t ZebUIThreadTasksQueued() {
    Queue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.tasks.size();
}

bool ZebIsUIThread() noexcept { return ::gettid() == ::getpid(); }
