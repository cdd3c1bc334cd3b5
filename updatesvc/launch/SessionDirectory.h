#pragma once
// SessionDirectory: stands in for the Windows terminal-services sessions a client names by
// number. A session here is a logind session with a numeric id: it tells whose it is, whether it
// can still take a program, and its display. Production asks logind (LogindSessionDirectory);
// tests use a table (TableSessionDirectory). Lookups come from several connection workers at
// once, so implementations are safe for concurrent use.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace updsvc {

struct SessionInfo {
    uid_t uid = 0;
    std::string state;           // "online", "active" or "closing"
    std::string type;            // "x11", "wayland", "tty", ... ("" when unknown)
    std::string display;         // X11 display, e.g. ":0" ("" when none)
    std::string waylandDisplay;  // absolute path of the compositor's socket ("" when none)
};

class SessionDirectory {
public:
    virtual ~SessionDirectory() = default;
    // The session with this id, or nothing when there is no such session.
    virtual std::optional<SessionInfo> Lookup(std::uint32_t sessionId) const = 0;
};

}  // namespace updsvc
