/*
 * Keeps a 32-bit registry value together with a cached copy: reads build it from the stored bytes,
 * assignments write it out, and the force flag bypasses the cache in both directions.
 */
#include "core/QZRegistryDword.h"

QZRegistryDword::QZRegistryDword(const QZString& path, std::uint32_t defaultValue, bool force,
                                 ZebRegRoot root)
    : QZRegistryValue(path, std::move(root)), m_default(defaultValue), m_force(force) {
    Read();
}

bool QZRegistryDword::Read() {
    const std::optional<RegistryValue> value = Query();
    if (!value || value->data.size() > 4) {
        return false;
    }
    std::uint32_t read = 0;
    // The lowest byte comes first: 2C 01 00 00 gives 0x2C + 0x01 * 256 = 300, and empty data gives
    // 0.
    for (std::size_t i = 0; i < value->data.size(); ++i) {
        read |= static_cast<std::uint32_t>(value->data[i]) << (8 * i);
    }
    m_cached = read;
    m_read = true;
    return true;
}

std::uint32_t QZRegistryDword::Get() {
    if (!m_read || m_force) {
        return Read() ? m_cached : m_default;
    }
    return m_cached;
}

QZRegistryDword& QZRegistryDword::operator=(std::uint32_t value) {
    if (value == m_cached && !m_force) {
        return *this;
    }
    m_cached = value;
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    // A failed write leaves m_read as it was, although the cache already holds the new value.
    if (Write(kRegDword, bytes)) {
        m_read = true;
    }
    return *this;
}
