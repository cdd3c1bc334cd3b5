#include "script/services/ZebUIThread.h"

#include <unistd.h>

#include <QCoreApplication>
#include <condition_variable>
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

// Asks Qt's event loop to serve the queue. The event carries nothing but the call: the tasks
// themselves pass through the queue's own lock.
void WakeEventLoop() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app, [] { ZebRunUIThreadTasks(); }, Qt::QueuedConnection);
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

bool ZebWaitForUIThreadTask(std::chrono::milliseconds timeout) {
    Queue& queue = TheQueue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    return queue.posted.wait_for(lock, timeout, [&] { return !queue.tasks.empty(); });
}

bool ZebIsUIThread() noexcept { return ::gettid() == ::getpid(); }
