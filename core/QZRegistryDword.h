#pragma once
// A 32-bit registry value bound to one path, with a default and a cached copy.
#include "core/QZRegistryValue.h"

class QZRegistryDword : public QZRegistryValue {
public:
    // Reads the value once; the cached value is 0 until a read succeeds.
    explicit QZRegistryDword(const QZString& path, std::uint32_t defaultValue = 0, bool force = false,
                             ZebRegRoot root = kZebHKeyCurrentUser);
    QZRegistryDword(const QZRegistryDword&) = default;
    QZRegistryDword& operator=(const QZRegistryDword&) = default;

    // Reads again when no read has succeeded yet or when forced (the default when that fails);
    // otherwise the cached value.
    std::uint32_t Get();
    // Stores and writes the value when it differs from the cached one or when forced; otherwise
    // nothing happens.
    QZRegistryDword& operator=(std::uint32_t value);

    bool WasRead() const { return m_read; }

private:
    // Any value of at most 4 bytes reads (shorter data is zero-extended), whatever its type; a
    // larger one does not fit and fails.
    bool Read();

    std::uint32_t m_cached = 0;
    std::uint32_t m_default;
    bool m_read = false;
    bool m_force;
};
