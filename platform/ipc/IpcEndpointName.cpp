/*
 * Tests the two parts of an endpoint name by length, then character by character against plain
 * ASCII ranges, so the result does not depend on the locale.
 */
#include "platform/ipc/IpcEndpointName.h"

namespace qz {
namespace {

bool IsNamePart(const std::string& s) {
    if (s.empty() || s.size() > IpcEndpointName::kMaxPart) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

}  // namespace

bool IpcEndpointName::IsValid() const { return IsNamePart(className) && IsNamePart(title); }

}  // namespace qz
