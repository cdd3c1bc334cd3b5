#pragma once
// A key path of the registry stand-in, parsed once per call: its key names (views into the text
// given, which must outlive it) and its folded form, the column that keys are found by. Pure
// values; safe on any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RegistryKeyPath {
    std::vector<std::string_view> names;
    std::string folded;

    // Nothing for a path that names no key (an empty name, a name over the limit).
    static std::optional<RegistryKeyPath> Parse(std::string_view path);

    bool IsRoot() const { return names.empty(); }
    // The half-open range of folded paths strictly below a key other than the root: every path
    // that begins with the key's path and a backslash, and nothing else (']' follows '\\').
    std::string BelowFirst() const { return folded + '\\'; }
    std::string BelowLimit() const { return folded + ']'; }
    // The names joined with single backslashes.
    std::string Joined() const;
};

// Whether a value name is within the length limit.
bool RegistryValueNameFits(std::string_view name);
