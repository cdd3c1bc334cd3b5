/*
 * Walks a process folder entry by entry, derives a program name for each numeric entry and stops
 * at the first that equals the wanted name or that name without its Windows suffix. Nothing is
 * cached, so each call reads the folder again. A folder that cannot be opened and an empty name
 * both give false.
 */
#include "script/utilities/ZebProcessLookup.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";
constexpr std::string_view kWindowsSuffix = ".exe";

bool IsPid(const char* name) {
    if (*name == '\0') return false;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An empty name equals nothing, so a process whose name could not be read does not match.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return !a.empty() && a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The executable's file name, else that of the first argument; "" when neither can be read.
std::string ProgramName(const std::string& processFolder) {
    std::vector<char> target(4096);
    const ssize_t n = ::readlink((processFolder + "/exe").c_str(), target.data(), target.size());
    // readlink adds no terminating zero and cuts silently at the buffer size, so a result that
    // fills all 4096 bytes is treated as unreadable.
    if (n > 0 && static_cast<std::size_t>(n) < target.size()) {
        std::string_view path(target.data(), static_cast<std::size_t>(n));
        // Linux appends this mark once the running file has been removed or replaced:
        // "/usr/bin/foo (deleted)" gives "foo".
        if (path.ends_with(kDeletedMark)) path.remove_suffix(kDeletedMark.size());
        return std::string(BaseName(path));
    }
    std::ifstream cmdline(processFolder + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    return std::string(BaseName(first));
}

}  // namespace

bool ZebIsApplicationRunningIn(const std::string& procRoot, const QZString& name) {
    std::string_view wanted = name.ToStringView();
    std::string_view bare = wanted;
    // The name must be longer than the suffix: "Foo.exe" gives "Foo", while ".exe" alone stays
    // whole.
    if (bare.size() > kWindowsSuffix.size() &&
        SameIgnoringCase(bare.substr(bare.size() - kWindowsSuffix.size()), kWindowsSuffix))
        bare.remove_suffix(kWindowsSuffix.size());
    if (wanted.empty()) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(procRoot.c_str()), &::closedir);
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsPid(entry->d_name)) continue;
        const std::string program = ProgramName(procRoot + "/" + entry->d_name);
        if (SameIgnoringCase(program, wanted) || SameIgnoringCase(program, bare)) return true;
    }
    return false;
}

bool ZebIsApplicationRunning(const QZString& name) { return ZebIsApplicationRunningIn("/proc", name); }
