#pragma once
// What both sides of the multi-process tests agree on.
#include <string>

#include "platform/ipc/IpcEndpointName.h"

namespace qztest {

inline const qz::IpcEndpointName kEndpoint{"QZSystemTrayClass", "QuillomaticsSystemTray"};

// The text of burst post `index`: the index, then multi-byte filler up to exactly `size` bytes.
inline std::string BurstText(int index, std::size_t size) {
    std::string text = std::to_string(index) + ":";
    while (text.size() + 2 <= size) text += "\xc3\xa9";  // U+00E9
    while (text.size() < size) text += "x";
    return text;
}

}  // namespace qztest
