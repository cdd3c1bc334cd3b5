#include "script/ZebJSHelperThread.h"

#include <pthread.h>

#include <memory>

namespace {

// Lives as long as the process: the engine may hand it work until its shut-down at exit.
ZebJSHelperThread* g_helper = nullptr;

}  // namespace

bool ZebJSHelperThread::Install() {
    if (g_helper != nullptr) return true;
    std::unique_ptr<ZebJSHelperThread> helper(new ZebJSHelperThread());
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, kStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(
        &thread, &attributes,
        [](void* self) -> void* {
            static_cast<ZebJSHelperThread*>(self)->Loop();
            return nullptr;
        },
        helper.get());
    pthread_attr_destroy(&attributes);
    if (rc != 0) return false;
    pthread_setname_np(thread, "JS Helper");
    g_helper = helper.release();
    JS::SetHelperThreadTaskCallback(&ZebJSHelperThread::Dispatch, 1, kStackBytes);
    return true;
}

ZebJSHelperThread* ZebJSHelperThread::Get() noexcept { return g_helper; }

void ZebJSHelperThread::OnCollection(JSContext*, JSGCStatus status, JS::GCReason, void*) {
    if (g_helper == nullptr) return;
    if (status == JSGC_BEGIN)
        g_helper->CollectionBegins();
    else
        g_helper->CollectionEnds();
}

void ZebJSHelperThread::Dispatch(JS::DispatchReason reason) {
    // Engine thread, helper lock held: only our own lock below, never the other way round.
    ZebJSHelperThread* self = g_helper;
    std::lock_guard<std::mutex> lock(self->m_mutex);
    ++self->m_requests;
    // A finished task is reported by this object's thread itself, which looks again before it waits.
    if (reason == JS::DispatchReason::NewTask && self->m_collecting == 0) self->m_wake.notify_one();
}

void ZebJSHelperThread::CollectionBegins() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_collecting;
}

void ZebJSHelperThread::CollectionEnds() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_collecting > 0) --m_collecting;
    if (m_collecting == 0 && m_requests > 0) m_wake.notify_one();
}

void ZebJSHelperThread::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requests > 0 && m_collecting == 0; });
        --m_requests;
        lock.unlock();
        // A request whose task the engine ran itself meanwhile finds nothing and returns.
        JS::RunHelperThreadTask();
        lock.lock();
    }
}
