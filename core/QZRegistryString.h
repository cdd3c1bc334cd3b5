#pragma once
// A text registry value (REG_SZ, UTF-16 with its terminator) bound to one path, with a default and
// a cached copy. A default-constructed record has empty texts, both flags clear and the root
// HKEY_CURRENT_USER.
#include "core/QZRegistryValue.h"

class QZRegistryString : public QZRegistryValue {
public:
    QZRegistryString();
    // Reads the value once (the result is not used; the cached text is empty until a read succeeds).
    explicit QZRegistryString(const QZString& path, const CStringW& defaultValue = CStringW(),
                              bool force = false, ZebRegRoot root = kZebHKeyCurrentUser);
    QZRegistryString(const QZRegistryString&) = default;
    QZRegistryString& operator=(const QZRegistryString&) = default;
    // Copies every field, without touching the registry.
    void CopyFrom(const QZRegistryString& other) { *this = other; }

    // Reads again when no read has succeeded yet or when forced (the default when that fails);
    // otherwise the cached text.
    CStringW Get();
    // Stores and writes the text when it differs from the cached one (compared unit by unit) or
    // when forced; otherwise nothing happens.
    QZRegistryString& operator=(const CStringW& text);

    bool WasRead() const { return m_read; }

private:
    // Any value reads, whatever its type: its bytes as UTF-16 up to the first terminator or the end
    // of the data (an odd last byte is dropped).
    bool Read();

    CStringW m_cached;
    CStringW m_default;
    bool m_read = false;
    bool m_force = false;
};
