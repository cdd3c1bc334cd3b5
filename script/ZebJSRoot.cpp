/*
 * Pairs a persistent engine root with an entry at its context; any earlier pair is dropped first,
 * even when the new object is null.
 */
#include "script/ZebJSRoot.h"

#include "script/ZebJSContext.h"

void ZebJSRoot::Root(JSContext* cx, JSObject* object) {
    Unroot();
    ZebJSContext* host = ZebJSContext::From(cx);
    if (host == nullptr || object == nullptr) return;
    m_root = std::make_unique<JS::PersistentRootedObject>(cx, object);
    m_host = host;
    m_host->AddRoot(this);
}

void ZebJSRoot::Unroot() noexcept {
    if (m_host != nullptr) m_host->RemoveRoot(this);
    m_host = nullptr;
    m_root.reset();
}
