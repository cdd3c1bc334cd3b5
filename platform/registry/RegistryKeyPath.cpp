/*
 * Builds key paths from the splitting and folding functions of RegistryNames, turns them back into
 * text, and checks the length of value names.
 */
#include "platform/registry/RegistryKeyPath.h"

#include "platform/registry/RegistryNames.h"

std::optional<RegistryKeyPath> RegistryKeyPath::Parse(std::string_view path) {
    RegistryKeyPath key;
    if (!SplitRegistryKeyPath(path, key.names)) {
        return std::nullopt;
    }
    key.folded = RegistryFoldedPath(key.names);
    return key;
}

std::string RegistryKeyPath::Joined() const {
    std::string joined;
    // "\A\B\" was parsed into A and B and comes back as "A\B"; the root gives an empty string.
    for (std::string_view name : names) {
        if (!joined.empty()) {
            joined.push_back('\\');
        }
        joined.append(name);
    }
    return joined;
}

bool RegistryValueNameFits(std::string_view name) {
    // Each UTF-16 unit takes at least one byte, so short names need no count.
    return name.size() <= kRegistryMaxValueNameUnits || RegistryNameUnits(name) <= kRegistryMaxValueNameUnits;
}
