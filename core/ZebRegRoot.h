#pragma once
// The key a registry path is relative to: a store and a key inside it. The default is the root of
// the current user's store (HKEY_CURRENT_USER); tests and tools may name another store.
#include <string>

#include "platform/registry/RegistryStore.h"

struct ZebRegRoot {
    RegistryStore* store = nullptr;  // null: the current user's store
    std::string key;                 // a key path inside that store; "" is its root

    RegistryStore& Store() const { return store != nullptr ? *store : RegistryStore::CurrentUser(); }
    // The key path of a sub-key below this root.
    std::string Below(const std::string& subKey) const {
        if (key.empty()) {
            return subKey;
        }
        return subKey.empty() ? key : key + '\\' + subKey;
    }
};

// HKEY_CURRENT_USER.
inline const ZebRegRoot kZebHKeyCurrentUser{};
