/*
 * Reads the kernel's link to the running binary and trims it to a plain path.
 */
#include "platform/process/SelfExecutable.h"

#include <unistd.h>
#include <climits>
#include <string_view>

namespace qz {

std::string SelfExecutablePath() {
    std::string buffer(PATH_MAX, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts without an error, so a completely filled buffer may hold a shortened path and
    // counts as failure.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::string();
    buffer.resize(static_cast<size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    // "/opt/a (deleted)" has 16 characters; dropping the last 10 leaves "/opt/a".
    if (buffer.size() > kDeleted.size() && std::string_view(buffer).ends_with(kDeleted))
        buffer.resize(buffer.size() - kDeleted.size());
    return buffer;
}

}  // namespace qz
