/*
 * Splits one path into a sub-key and a value name at construction, then uses that pair for each
 * query and write the derived records make through the root's store.
 */
#include "core/QZRegistryValue.h"

QZRegistryValue::QZRegistryValue(const QZString& path, ZebRegRoot root) : m_root(std::move(root)) {
    std::string_view text = path.ToStringView();
    while (!text.empty() && text.front() == '\\') {
        text.remove_prefix(1);
    }
    // "\A\\B" gives sub-key "A" and value name "B"; "A\" gives sub-key "A" and an empty value
    // name.
    const std::size_t last = text.rfind('\\');
    if (last == std::string_view::npos) {
        m_valueName = std::string(text);
        return;
    }
    std::string_view subKey = text.substr(0, last);
    while (!subKey.empty() && subKey.back() == '\\') {
        subKey.remove_suffix(1);
    }
    m_subKey = std::string(subKey);
    m_valueName = std::string(text.substr(last + 1));
}

std::optional<RegistryValue> QZRegistryValue::Query() const {
    return m_root.Store().QueryValue(m_root.Below(m_subKey), m_valueName);
}

bool QZRegistryValue::Write(std::uint32_t type, std::span<const std::uint8_t> data) const {
    return m_root.Store().SetValue(m_root.Below(m_subKey), m_valueName, type, data);
}
