/*
 * Keeps a registry text together with a cached copy, turning stored bytes into UTF-16 units on a
 * read and back into bytes on an assignment. The force flag bypasses the cache in both directions.
 */
#include "core/QZRegistryString.h"

QZRegistryString::QZRegistryString() : QZRegistryValue(QZString(), kZebHKeyCurrentUser) {}

QZRegistryString::QZRegistryString(const QZString& path, const CStringW& defaultValue, bool force,
                                   ZebRegRoot root)
    : QZRegistryValue(path, std::move(root)), m_default(defaultValue), m_force(force) {
    Read();
}

bool QZRegistryString::Read() {
    const std::optional<RegistryValue> value = Query();
    if (!value) {
        return false;
    }
    CStringW text;
    const std::size_t units = value->data.size() / 2;
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        // Each unit is stored low byte first, so 41 00 becomes 0x0041.
        const auto unit = static_cast<char16_t>(value->data[2 * i] | (value->data[2 * i + 1] << 8));
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    // The cache is replaced only here, so a failed query keeps the earlier text.
    m_cached = std::move(text);
    m_read = true;
    return true;
}

CStringW QZRegistryString::Get() {
    if (!m_read || m_force) {
        return Read() ? m_cached : m_default;
    }
    return m_cached;
}

QZRegistryString& QZRegistryString::operator=(const CStringW& text) {
    if (text == m_cached && !m_force) {
        return *this;
    }
    m_cached = text;
    std::vector<std::uint8_t> bytes;
    // Two bytes for each unit and two for the terminator: "ab" becomes 61 00 62 00 00 00.
    bytes.reserve(2 * (text.size() + 1));
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    if (Write(kRegSz, bytes)) {
        m_read = true;
    }
    return *this;
}
