#pragma once
// The process's asynchronous fetches: a FIFO of jobs waiting for one of at most kMaxWorkers worker
// threads (started when first needed, kept for the process's life), and the FIFO of jobs that
// finished, waiting to be handed back on the user-interface thread. One lock guards both queues;
// it is held only to add or take a job, never across a fetch. A worker that finishes a job that
// was not cancelled queues it and posts ZebDispatchCompletedWebRequests to the user-interface
// thread. The queue is never destroyed, so workers still fetching at exit find it.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "script/services/QZWebFetchJob.h"

class QZWebFetchQueue {
public:
    static constexpr int kMaxWorkers = 4;

    static QZWebFetchQueue& Instance();

    // Queues the job for a worker; false when no worker thread exists or can be started.
    [[nodiscard]] bool Submit(std::shared_ptr<QZWebFetchJob> job);
    // Takes the job off the completed queue when it is there (a cancel).
    void RemoveCompleted(const QZWebFetchJob* job);
    // The first completed job, or null.
    std::shared_ptr<QZWebFetchJob> TakeCompleted();

private:
    QZWebFetchQueue() = default;
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_pendingChanged;
    std::deque<std::shared_ptr<QZWebFetchJob>> m_pending;
    std::deque<std::shared_ptr<QZWebFetchJob>> m_completed;
    int m_workers = 0;
    int m_idle = 0;
};
