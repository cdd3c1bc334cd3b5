#pragma once
// ZebObjHotKey: a hot-key element. It holds one reference to a system hot key of the process's
// shared registry - a modifier text and a key text such as "control" and "F8" - from its first
// successful registration until it is destroyed. Changing either text moves the reference to the
// new combination and releases the old one. Presses reach the element through the widget runtime's
// lookup by id, which fires its "onKeyDown" action.
// Owned by the widget runtime.
// Thread: the user-interface thread, which owns the system hot keys.
#include "core/QZString.h"
#include "core/ZebObject.h"

class ZebObjHotKey : public ZebObject {
public:
    // The modifier of a hot key that names none.
    static constexpr const char* kDefaultModifier = "control";

    ZebObjHotKey();
    ~ZebObjHotKey() override;

    // Stores both texts (an empty modifier means "control") and registers the combination in
    // place of the one held; the id is 0 when the registration was refused or failed.
    void Set(const QZString& modifier, const QZString& key);
    void SetModifier(const QZString& modifier) { Set(modifier, m_key); }
    void SetKey(const QZString& key) { Set(m_modifier, key); }
    const QZString& GetModifier() const noexcept { return m_modifier; }
    const QZString& GetKey() const noexcept { return m_key; }

    // The id of the system hot key held, 0 when none.
    int GetHotKeyId() const noexcept { return m_hotKeyId; }

private:
    QZString m_modifier;
    QZString m_key;
    int m_hotKeyId = 0;
};
