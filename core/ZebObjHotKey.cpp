#include "core/ZebObjHotKey.h"

#include "core/ZebHotKeyRegistry.h"

ZebObjHotKey::ZebObjHotKey() : m_modifier(kDefaultModifier) { SetKind(kKindHotKey); }

ZebObjHotKey::~ZebObjHotKey() {
    if (m_hotKeyId != 0) ZebUnregisterHotKey(m_modifier, m_key);
}

void ZebObjHotKey::Set(const QZString& modifier, const QZString& key) {
    m_modifier = modifier.IsEmpty() ? QZString(kDefaultModifier) : modifier;
    m_key = key;
    // The registry releases the reference held under the current id before it takes the new
    // combination, so the old keys do not stay grabbed.
    m_hotKeyId = ZebRegisterHotKey(m_modifier, m_key, m_hotKeyId);
}
