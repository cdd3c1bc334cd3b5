#pragma once
// ZebNameKey: the sort key of an element name in the order of the runtime's name maps (the
// locale's order without case and width). Maps keyed by it compare the keys' bytes: a lookup runs
// the locale's rules once, for the name looked up, instead of at every step of the search, and the
// maps keep exactly the order and the notion of "the same name" of that comparison. The key does
// not keep the name (the element does).
#include <string>

#include "core/QZString.h"

class ZebNameKey {
public:
    explicit ZebNameKey(const QZString& name);

    const std::string& GetSortKey() const noexcept { return m_sortKey; }

    friend bool operator<(const ZebNameKey& a, const ZebNameKey& b) noexcept {
        return a.m_sortKey < b.m_sortKey;
    }

private:
    std::string m_sortKey;
};

// The sort key of a name compared with case (and without width), as QZString's own equality does.
std::string ZebExactNameSortKey(const QZString& name);
