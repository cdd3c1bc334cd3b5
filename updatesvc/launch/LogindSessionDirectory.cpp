/*
 * Answers each lookup with fresh queries to logind, where a missing uid makes the session unknown
 * but a failed query for state, type or display only leaves that field empty.
 */
#include "updatesvc/launch/LogindSessionDirectory.h"

#include <sys/stat.h>
#include <systemd/sd-login.h>

#include <cstdlib>
#include <memory>

namespace updsvc {
namespace {

struct FreeDeleter {
    void operator()(char* p) const noexcept { std::free(p); }
};

// Takes over the malloc'd string that sd-login returns and frees it on both outcomes; a negative
// rc or a null value gives "".
std::string TakeString(int rc, char* value) {
    std::unique_ptr<char, FreeDeleter> owned(value);
    return rc >= 0 && owned ? std::string(owned.get()) : std::string();
}

std::string FindWaylandSocket(uid_t uid) {
    const std::string path = "/run/user/" + std::to_string(uid) + "/wayland-0";
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != uid) return {};
    return path;
}

}  // namespace

std::optional<SessionInfo> LogindSessionDirectory::Lookup(std::uint32_t sessionId) const {
    const std::string id = std::to_string(sessionId);
    SessionInfo info;
    if (sd_session_get_uid(id.c_str(), &info.uid) < 0) return std::nullopt;
    char* text = nullptr;
    int rc = sd_session_get_state(id.c_str(), &text);
    info.state = TakeString(rc, text);
    // TakeString has freed the old string, so a stale pointer here could be freed twice if the
    // next query failed without setting it.
    text = nullptr;
    rc = sd_session_get_type(id.c_str(), &text);
    info.type = TakeString(rc, text);
    text = nullptr;
    rc = sd_session_get_display(id.c_str(), &text);
    info.display = TakeString(rc, text);
    if (info.type == "wayland") info.waylandDisplay = FindWaylandSocket(info.uid);
    return info;
}

}  // namespace updsvc
