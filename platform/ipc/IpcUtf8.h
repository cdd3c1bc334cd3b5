#pragma once
// The check every text that arrives from another process passes before anything else sees it.
#include <string_view>

namespace qz {

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool IpcIsValidUtf8(std::string_view text);

}  // namespace qz
