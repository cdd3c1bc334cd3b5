#pragma once
// A hot-key backend for unit tests: keeps the grabs in memory, refuses combinations held already
// (by this process, or by "another program" through HoldElsewhere) with the backend's error, and
// delivers presses on demand. Usable by any test binary that links the core library.
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/ZebHotKeyBackend.h"

class FakeHotKeyBackend final : public ZebHotKeyBackend {
public:
    using Combination = std::pair<std::uint32_t, std::uint32_t>;  // modifiers, virtual key

    int Register(int id, std::uint32_t modifiers, std::uint32_t virtualKey) override {
        ++registerCalls;
        const Combination combination{modifiers, virtualKey};
        if (nextError != 0) return std::exchange(nextError, 0);
        if (elsewhere.count(combination) || IdOf(modifiers, virtualKey) != 0)
            return kZebHotKeyErrorAlreadyRegistered;
        grabs[id].push_back(combination);
        return 0;
    }

    void Unregister(int id) override {
        ++unregisterCalls;
        grabs.erase(id);
    }

    // The id a combination is grabbed under, 0 when none.
    int IdOf(std::uint32_t modifiers, std::uint32_t virtualKey) const {
        for (const auto& [id, combinations] : grabs) {
            for (const Combination& c : combinations) {
                if (c == Combination{modifiers, virtualKey}) return id;
            }
        }
        return 0;
    }

    // Number of combinations grabbed in all.
    std::size_t GrabCount() const {
        std::size_t n = 0;
        for (const auto& [id, combinations] : grabs) n += combinations.size();
        return n;
    }

    // Another program holds this combination from now on.
    void HoldElsewhere(std::uint32_t modifiers, std::uint32_t virtualKey) {
        elsewhere.insert({modifiers, virtualKey});
    }

    // A press of a grabbed combination, as the desktop would report it.
    void Press(std::uint32_t modifiers, std::uint32_t virtualKey) {
        if (const int id = IdOf(modifiers, virtualKey); id != 0) DeliverPress(id);
    }

    std::map<int, std::vector<Combination>> grabs;
    std::set<Combination> elsewhere;
    int nextError = 0;  // the next Register answers this error once
    int registerCalls = 0;
    int unregisterCalls = 0;
};
