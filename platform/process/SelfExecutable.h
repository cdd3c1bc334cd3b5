#pragma once
// The path of the running executable, the one a manager starts again for each child.
#include <string>

namespace qz {

// The executable's absolute path from /proc/self/exe, without the " (deleted)" mark the kernel adds
// after the file was replaced (a package upgrade); "" when it cannot be read.
std::string SelfExecutablePath();

}  // namespace qz
