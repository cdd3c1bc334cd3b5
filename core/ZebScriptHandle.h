#pragma once
// ZebScriptHandle: what a native object keeps of the script engine - a compiled event-handler
// function, or the script object bound to an element or a preference. Core code only stores,
// copies, compares and clears handles; the script host derives its own ZebScriptHandle::Target
// (a rooted function, a weak reference to an object) and reads it back with As<T>(). Copies share
// one target, so an action copied field by field keeps the same compiled function alive, and the
// last copy to go releases it.
// Thread: the user-interface thread, which owns every script object.
#include <memory>
#include <utility>

class ZebScriptHandle {
public:
    // What the script host keeps behind a handle.
    class Target {
    public:
        virtual ~Target() = default;
    };

    ZebScriptHandle() noexcept = default;
    explicit ZebScriptHandle(std::shared_ptr<Target> target) noexcept : m_target(std::move(target)) {}

    bool IsNull() const noexcept { return m_target == nullptr; }
    explicit operator bool() const noexcept { return m_target != nullptr; }
    void Reset() noexcept { m_target.reset(); }

    Target* Get() const noexcept { return m_target.get(); }
    // The target as the host's own type, or null when it is empty or of another type.
    template <class T>
    T* As() const noexcept {
        return dynamic_cast<T*>(m_target.get());
    }

    // Two handles are equal when they share one target (or are both empty).
    friend bool operator==(const ZebScriptHandle& a, const ZebScriptHandle& b) noexcept {
        return a.m_target == b.m_target;
    }

private:
    std::shared_ptr<Target> m_target;
};
