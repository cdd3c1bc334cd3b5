#pragma once
// ZebJSHelperThread: the one thread on which the engine's background work runs (sweeping and
// freeing after a collection, compilation, source compression), in place of the engine's own pool
// of one sleeping thread per core. A widget's heap is small: the parallel tasks of a collection are
// cheaper on the collecting thread than handed to another, so work that the engine dispatches while
// a collection is in progress is held back; the engine then runs what it waits for itself, and what
// is left over wakes this thread once, when the collection ends. Work dispatched at any other time
// wakes it at once, so nothing waits longer than the collection that queued it.
// Threads: Dispatch is called by the engine on any thread, with the engine's own helper lock held;
// CollectionBegins and CollectionEnds on the thread that owns the context; the work runs on this
// object's thread, which never holds its own lock while it runs engine work.
#include <jsapi.h>
// After jsapi.h: the header uses the engine's export macro without including it.
#include <js/HelperThreadAPI.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>

class ZebJSHelperThread {
public:
    // Stack of the thread, the engine's own default for its helpers.
    static constexpr std::size_t kStackBytes = 2u * 1024u * 1024u;

    // Hands the engine's background work to the process's one helper thread, started here. Called
    // once, after the engine is initialised and before the first context; false when the thread
    // could not be made (the engine then keeps its own pool).
    static bool Install();
    // The installed helper, or null.
    static ZebJSHelperThread* Get() noexcept;

    // Installed as a context's collection callback: holds work back while a collection runs.
    static void OnCollection(JSContext* cx, JSGCStatus status, JS::GCReason reason, void* data);

    ZebJSHelperThread(const ZebJSHelperThread&) = delete;
    ZebJSHelperThread& operator=(const ZebJSHelperThread&) = delete;

private:
    ZebJSHelperThread() = default;
    static void Dispatch(JS::DispatchReason reason);
    void CollectionBegins();
    void CollectionEnds();
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::size_t m_requests = 0;  // dispatches not yet run
    int m_collecting = 0;        // collections in progress (nested ones count)
};
