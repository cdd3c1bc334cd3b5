#pragma once
// ZebJSRoot: keeps one script object alive after the run that made it, while asynchronous work
// needs it (a running animation, a web request being fetched): between Root and Unroot the
// collector neither frees nor finalizes it. The context releases every root that is still held
// before it goes, so a root that outlives the context (an animation torn down with its window at
// process end) touches nothing of the engine.
// Thread: the user-interface thread.
#include <jsapi.h>

#include <memory>

class ZebJSContext;

class ZebJSRoot {
public:
    ZebJSRoot() = default;
    ~ZebJSRoot() { Unroot(); }
    ZebJSRoot(const ZebJSRoot&) = delete;
    ZebJSRoot& operator=(const ZebJSRoot&) = delete;

    // Roots the object (in place of the one held, if any). Without a context, nothing is held.
    void Root(JSContext* cx, JSObject* object);
    void Unroot() noexcept;
    // The object held, or null.
    JSObject* Get() const noexcept { return m_root ? m_root->get() : nullptr; }
    bool IsRooted() const noexcept { return m_root != nullptr; }

private:
    friend class ZebJSContext;
    ZebJSContext* m_host = nullptr;
    std::unique_ptr<JS::PersistentRootedObject> m_root;
};
