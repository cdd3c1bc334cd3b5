/*
 * Finds or creates the per-user, per-display endpoint folder and builds socket addresses for names
 * inside it. Open picks a base from the environment, then descends two levels, checking each
 * through its own descriptor before using it as the parent of the next. A failure at any level
 * yields nothing instead of trying another folder. Addresses refer to the held descriptor by
 * number, so they work only in this process and while the object lives.
 */
#include "platform/ipc/IpcRuntimeDir.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ipc/IpcLog.h"

namespace qz {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Slashes are replaced as well, so the result is a single path component. An empty result, also
// given for "." and "..", tells the caller to try another source.
std::string SafeFileName(std::string s) {
    for (char& c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-' || c == ':'))
            c = '_';
    if (s.size() > 64) s.resize(64);
    if (s.empty() || s == "." || s == "..") return std::string();
    return s;
}

// Enters (creating it when missing) one private level below `parent`.
ZebUniqueFd OpenPrivateLevel(int parent, const std::string& name, const std::string& fullPath) {
    // An existing entry is no error: another process may have created it first, and the checks
    // below decide whether it is acceptable.
    if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        IpcLogWarning("cannot create the endpoint folder %s: %s", fullPath.c_str(), std::strerror(errno));
        return ZebUniqueFd();
    }
    ZebUniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP || errno == ENOTDIR)
            IpcLogWarning("endpoint folder %s refused: it is a symbolic link or not a folder",
                          fullPath.c_str());
        else
            IpcLogWarning("cannot open the endpoint folder %s: %s", fullPath.c_str(), std::strerror(errno));
        return ZebUniqueFd();
    }
    // The checks examine the open descriptor, not the name, so they apply to the very folder that
    // is returned even if the name is changed meanwhile.
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        IpcLogWarning("endpoint folder %s refused: not a folder", fullPath.c_str());
        return ZebUniqueFd();
    }
    if (st.st_uid != ::geteuid()) {
        IpcLogWarning("endpoint folder %s refused: owned by user %u", fullPath.c_str(), unsigned(st.st_uid));
        return ZebUniqueFd();
    }
    // The mask keeps the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and is
    // refused.
    if ((st.st_mode & 077) != 0) {
        IpcLogWarning("endpoint folder %s refused: others have access (mode %03o)", fullPath.c_str(),
                      unsigned(st.st_mode & 0777));
        return ZebUniqueFd();
    }
    return fd;
}

}  // namespace

std::string IpcRuntimeDir::DisplayTag() {
    std::string wayland = Env("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        // May be a name in the runtime folder or an absolute path; the last part names the display.
        auto slash = wayland.rfind('/');
        std::string tag = SafeFileName(slash == std::string::npos ? wayland : wayland.substr(slash + 1));
        if (!tag.empty()) return tag;
    }
    std::string x = Env("DISPLAY");
    if (!x.empty()) {
        // host:display.screen; every screen of a display belongs to one session.
        auto colon = x.rfind(':');
        // The search starts at the last colon so that dots in a host name are not taken for the
        // screen: "my.host:10.0" is cut to "my.host:10".
        auto dot = x.find('.', colon == std::string::npos ? 0 : colon);
        if (colon != std::string::npos && dot != std::string::npos) x.resize(dot);
        std::string tag = SafeFileName("x11" + x);
        if (!tag.empty()) return tag;
    }
    return "nodisplay";
}

std::optional<IpcRuntimeDir> IpcRuntimeDir::Open() {
    std::string base = Env("XDG_RUNTIME_DIR");
    std::string top = "quillomatics";
    if (base.empty() || base[0] != '/') {
        if (!base.empty()) IpcLogWarning("XDG_RUNTIME_DIR is not an absolute path; using a private folder");
        base = Env("TMPDIR");
        if (base.empty() || base[0] != '/') base = "/tmp";
        // The base may be shared between users, so the user id keeps their folders apart.
        top = "quillomatics-" + std::to_string(::geteuid());
    }
    ZebUniqueFd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!baseFd) {
        IpcLogWarning("cannot open %s: %s", base.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    std::string path = base + "/" + top;
    ZebUniqueFd topFd = OpenPrivateLevel(baseFd.Get(), top, path);
    if (!topFd) return std::nullopt;
    std::string tag = DisplayTag();
    path += "/" + tag;
    ZebUniqueFd displayFd = OpenPrivateLevel(topFd.Get(), tag, path);
    if (!displayFd) return std::nullopt;
    return IpcRuntimeDir(std::move(displayFd), std::move(path));
}

std::optional<sockaddr_un> IpcRuntimeDir::SocketAddress(const std::string& name) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An address holds 108 bytes on Linux, so the short descriptor path leaves more room than the
    // full one. With descriptor 7 the prefix takes 16 bytes and the ending null one, leaving 91
    // for the name.
    int n = std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", m_fd.Get(),
                          name.c_str());
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof address.sun_path) {
        IpcLogWarning("the socket name %s is too long for an address", name.c_str());
        return std::nullopt;
    }
    return address;
}

}  // namespace qz
