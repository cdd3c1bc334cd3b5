#pragma once
// The common part of the typed registry records: which value a record is bound to (a root, a
// sub-key below it and a value name), split from one path. No key stays open between calls: each
// read or write is one call of the store. Thread: the user-interface thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/QZString.h"
#include "core/ZebRegRoot.h"

class QZRegistryValue {
public:
    // Splits the path: leading backslashes are dropped; the sub-key is the text before the last
    // backslash (trailing backslashes removed), the value name the text after it. A path without a
    // backslash names a value of the root key itself.
    QZRegistryValue(const QZString& path, ZebRegRoot root);

    const ZebRegRoot& GetRoot() const { return m_root; }
    const std::string& GetSubKey() const { return m_subKey; }
    const std::string& GetValueName() const { return m_valueName; }

protected:
    // The value's type and bytes, read without creating anything; nothing when it is missing.
    std::optional<RegistryValue> Query() const;
    // Writes the value, creating missing keys. False on failure (the records stay silent about it).
    bool Write(std::uint32_t type, std::span<const std::uint8_t> data) const;

private:
    ZebRegRoot m_root;
    std::string m_valueName;
    std::string m_subKey;
};
