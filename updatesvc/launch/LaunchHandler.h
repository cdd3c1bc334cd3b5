#pragma once
// Serving one request: check the caller may use the session it names, read and verify the
// program once, start the verified copy in that session and wait for it to end (or for the
// service to stop). Called on connection workers, several at once; everything it touches is
// either its own or read-only.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "updatesvc/launch/ChildProcess.h"
#include "updatesvc/launch/ServiceIdentity.h"
#include "updatesvc/launch/SessionDirectory.h"
#include "updatesvc/server/MemoryBudget.h"
#include "updatesvc/sig/VerifiedProgram.h"

namespace updsvc {

// The connecting process as the kernel saw it at connect time (SO_PEERCRED).
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

struct LaunchContext {
    int stopFd = -1;  // readable once the service stops
    const SessionDirectory* sessions = nullptr;
    MemoryBudget* budget = nullptr;  // shared by all workers; none: copies are not limited
    ServiceIdentity identity;
    std::uint64_t maxProgramBytes = 0;
    std::chrono::milliseconds readTimeout{30000};  // also how long reading a program may take
    std::chrono::milliseconds startDelay{0};       // test setting: a pause between check and start
};

// Status and detail of the reply to `request` from `peer`; `serial` tags the log lines.
std::uint32_t HandleLaunchRequest(const LaunchContext& context, std::span<const char> request,
                                  const PeerCredentials& peer, std::uint64_t serial, std::uint32_t& detail);

// Starts `program` with `arguments` in session `sessionId` (0: the service's own context). The
// session places the program through its environment; a session that is unknown or closing
// cannot, and the program then starts in the service's context. Nothing, with errno in `error`,
// when the program could not be started.
std::optional<ChildProcess> CreateProcessInSession(
    const LaunchContext& context, const VerifiedProgram& program, const std::vector<std::string>& arguments,
    std::uint32_t sessionId, const std::optional<SessionInfo>& session, std::uint64_t serial, int& error);

}  // namespace updsvc
