#pragma once
// ZebNameKey: an element name together with its sort key in the order of the runtime's name maps
// (the locale's order without case and width). Maps keyed by it compare the keys' bytes: a lookup
// runs the locale's rules once, for the name looked up, instead of at every step of the search,
// and the maps keep exactly the order and the notion of "the same name" of that comparison.
#include <string>

#include "core/QZString.h"

class ZebNameKey {
public:
    explicit ZebNameKey(const QZString& name);

    const QZString& GetName() const noexcept { return m_name; }
    const std::string& GetSortKey() const noexcept { return m_sortKey; }

    friend bool operator<(const ZebNameKey& a, const ZebNameKey& b) noexcept {
        return a.m_sortKey < b.m_sortKey;
    }

private:
    QZString m_name;
    std::string m_sortKey;
};

// The sort key of a name compared with case (and without width), as QZString's own equality does.
std::string ZebExactNameSortKey(const QZString& name);
