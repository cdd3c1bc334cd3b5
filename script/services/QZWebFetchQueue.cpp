#include "script/services/QZWebFetchQueue.h"

#include <algorithm>
#include <thread>

#include "script/services/QZWebRequest.h"
#include "script/services/QZWebTransfer.h"
#include "script/services/ZebUIThread.h"

QZWebFetchQueue& QZWebFetchQueue::Instance() {
    static QZWebFetchQueue* queue = new QZWebFetchQueue;
    return *queue;
}

bool QZWebFetchQueue::Submit(std::shared_ptr<QZWebFetchJob> job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A worker more while every one is busy, up to the limit.
    if (m_workers < kMaxWorkers && m_idle <= static_cast<int>(m_pending.size())) {
        try {
            std::thread(&QZWebFetchQueue::Work, this).detach();
            ++m_workers;
        } catch (const std::exception&) {
            if (m_workers == 0) return false;  // with at least one worker the job waits its turn
        }
    }
    m_pending.push_back(std::move(job));
    m_pendingChanged.notify_one();
    return true;
}

void QZWebFetchQueue::RemoveCompleted(const QZWebFetchJob* job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_completed,
                  [&](const std::shared_ptr<QZWebFetchJob>& queued) { return queued.get() == job; });
}

std::shared_ptr<QZWebFetchJob> QZWebFetchQueue::TakeCompleted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_completed.empty()) return nullptr;
    std::shared_ptr<QZWebFetchJob> job = std::move(m_completed.front());
    m_completed.pop_front();
    return job;
}

// A worker thread: fetches one job at a time for the process's life.
void QZWebFetchQueue::Work() {
    for (;;) {
        std::shared_ptr<QZWebFetchJob> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_idle;
            m_pendingChanged.wait(lock, [&] { return !m_pending.empty(); });
            --m_idle;
            job = std::move(m_pending.front());
            m_pending.pop_front();
        }
        if (job->IsCancelled()) continue;
        QZWebTransfer::Run(*job);
        {
            // Checked again under the lock: a cancel either sees the job queued (and takes it
            // off) or the job never gets queued.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (job->IsCancelled()) continue;
            m_completed.push_back(std::move(job));
        }
        ZebPostToUIThread(&ZebDispatchCompletedWebRequests);
    }
}
