/*
 * Carries one launch request from its raw bytes to the status and detail of the reply, blocking
 * the calling worker until the program ends or the service stops. The steps run in a fixed order:
 * parse, check the session's owner, load and verify the program into a private copy, wait out the
 * start delay, start the child from that copy, and wait for it. Each failure ends the request at
 * once with its own detail. The stop descriptor is watched during loading, the delay and the final
 * wait, and the serial ties a request's log lines together.
 */
#include "updatesvc/launch/LaunchHandler.h"

#include <poll.h>

#include <cerrno>

#include "updatesvc/launch/CommandLine.h"
#include "updatesvc/launch/ProgramEnvironment.h"
#include "updatesvc/server/Protocol.h"
#include "updatesvc/util/ServiceLog.h"

namespace updsvc {
namespace {

// True once the stop event is signalled, or when it becomes signalled within `wait`.
bool StopWithin(int stopFd, std::chrono::milliseconds wait) {
    struct pollfd fd = {stopFd, POLLIN, 0};
    int rc;
    do {
        // An interrupted poll starts again with the full wait. A wait of zero only samples the
        // descriptor.
        rc = ::poll(&fd, 1, static_cast<int>(wait.count()));
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// The audit line of a copy refused for the memory it would hold.
void LogOverBudget(const MemoryBudget& budget, const MemoryBudget::Hold& hold, const PeerCredentials& peer,
                   std::uint64_t serial) {
    // The cast matches %llu on platforms where uint64_t is unsigned long.
    const auto bytes = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    const unsigned uid = static_cast<unsigned>(peer.uid);
    if (hold.Refusal() == MemoryBudget::Grant::UserFull)
        LogLine(
            "request %llu from uid %u pid %d: refused: copying the program would hold %llu bytes, over "
            "the %llu bytes each user may have in flight (uid %u holds %llu)",
            bytes(serial), uid, static_cast<int>(peer.pid), bytes(hold.Wanted()), bytes(budget.MaxPerUser()),
            uid, bytes(budget.HeldBy(peer.uid)));
    else
        LogLine(
            "request %llu from uid %u pid %d: refused: copying the program would hold %llu bytes, over "
            "the service's %llu bytes in flight (%llu held in all)",
            bytes(serial), uid, static_cast<int>(peer.pid), bytes(hold.Wanted()), bytes(budget.MaxTotal()),
            bytes(budget.Held()));
}

const char* OutcomeText(std::uint32_t status) {
    switch (status) {
        case kStatusEnded:
            return "ended";
        case kStatusStopping:
            return "service stopping";
        default:
            return "failed";
    }
}

}  // namespace

// Starts the verified program with the service's environment, extended by the session's when there
// is one. A missing session is only logged here, so the ownership check has to come before this
// call.
std::optional<ChildProcess> CreateProcessInSession(
    const LaunchContext& context, const VerifiedProgram& program, const std::vector<std::string>& arguments,
    std::uint32_t sessionId, const std::optional<SessionInfo>& session, std::uint64_t serial, int& error) {
    std::vector<std::string> environment = ServiceEnvironment(context.identity);
    // Session 0 asks for no session and skips both the lookup result and the log line.
    if (sessionId != 0 && !(session && AddSessionEnvironment(environment, sessionId, *session)))
        LogLine("request %llu: session %u is not available; starting in the service's context",
                static_cast<unsigned long long>(serial), sessionId);
    return ChildProcess::Start(program, arguments, environment, error);
}

std::uint32_t HandleLaunchRequest(const LaunchContext& context, std::span<const char> request,
                                  const PeerCredentials& peer, std::uint64_t serial, std::uint32_t& detail) {
    const unsigned long long tag = serial;
    std::optional<LaunchRequest> parsed = ParseLaunchRequest(request);
    if (!parsed) {
        LogLine("request %llu from uid %u pid %d: malformed request refused", tag,
                static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid));
        detail = kDetailRefused;
        return kStatusFailed;
    }
    // The client chose this text, so the log gets the Printable form, while the unchanged path
    // goes on to Load.
    const std::string shownPath = Printable(parsed->path);
    LogLine("request %llu from uid %u pid %d: program \"%s\" session %u", tag,
            static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid), shownPath.c_str(),
            parsed->sessionId);

    // Only root may place a program in a session that is not the caller's own; the refusal is
    // final (no start in the service's context instead).
    std::optional<SessionInfo> session;
    if (parsed->sessionId != 0) {
        // Without a session source every lookup comes back empty. A caller other than root is then
        // refused, while root passes and later starts in the service's context. Likewise uid 1000
        // naming a session of uid 1001 gets EACCES.
        session = context.sessions ? context.sessions->Lookup(parsed->sessionId) : std::nullopt;
        if (peer.uid != 0 && !(session && session->uid == peer.uid)) {
            LogLine("request %llu: session %u does not belong to uid %u; refused", tag, parsed->sessionId,
                    static_cast<unsigned>(peer.uid));
            detail = EACCES;
            return kStatusFailed;
        }
    }

    // No file may hold the worker longer than a silent client could. The copy's bytes stay held
    // until the reply, as the program runs from that copy.
    std::optional<MemoryBudget::Hold> hold;
    // Declared before `program`, so it is destroyed after it: the bytes stay counted until the
    // copy itself is gone.
    if (context.budget) hold.emplace(*context.budget, peer.uid);
    VerifiedProgram::Limits limits;
    limits.maxBytes = context.maxProgramBytes;
    // One absolute point in time on the steady clock, so slow progress cannot extend it and a
    // change of the system time does not move it.
    limits.deadline = std::chrono::steady_clock::now() + context.readTimeout;
    limits.stopFd = context.stopFd;
    limits.allowance = hold ? &*hold : nullptr;
    VerifiedProgram::Failure failure;
    std::optional<VerifiedProgram> program = VerifiedProgram::Load(parsed->path, limits, failure);
    if (!program) {
        // A stop says nothing about the file, so it is answered as stopping and kept apart from
        // the refusals.
        if (failure.refusal == VerifiedProgram::Refusal::Stopped) {
            LogLine("request %llu: service stopping; not checked", tag);
            detail = kDetailStopping;
            return kStatusStopping;
        }
        // This refusal depends on current load and not on the program, so the client gets ENOMEM
        // instead of the general refusal code.
        if (failure.refusal == VerifiedProgram::Refusal::OverBudget && hold) {
            LogOverBudget(*context.budget, *hold, peer, serial);
            detail = ENOMEM;
            return kStatusFailed;
        }
        if (failure.fileSystem)
            LogLine("request %llu: refused: %s (%s)", tag, VerifiedProgram::RefusalText(failure.refusal),
                    failure.fileSystem);
        else
            LogLine("request %llu: refused: %s (errno %d)", tag,
                    VerifiedProgram::RefusalText(failure.refusal), failure.error);
        // The remaining refusals share one detail; the exact reason goes only to the log.
        detail = kDetailRefused;
        return kStatusFailed;
    }

    LogLine("request %llu: signature verified (%llu bytes)", tag,
            static_cast<unsigned long long>(program->Size()));

    // Set in advance for the return during the start delay; the later outcomes overwrite it.
    detail = kDetailStopping;
    std::vector<std::string> arguments =
        SplitCommandLine(BuildCommandLine(parsed->commandLine, context.identity.fullRights));
    // Under full rights a blank line gives no words, and ChildProcess::Start rejects an empty list
    // with EINVAL, so the path stands in as argv[0].
    if (arguments.empty()) arguments.push_back(parsed->path);

    // The last look at the stop event before the start. Even with a delay of zero, a stop already
    // signalled keeps the program from starting.
    if (StopWithin(context.stopFd, context.startDelay)) {
        LogLine("request %llu: service stopping; not started", tag);
        return kStatusStopping;
    }

    int error = 0;
    std::optional<ChildProcess> child =
        CreateProcessInSession(context, *program, arguments, parsed->sessionId, session, serial, error);
    if (!child) {
        LogLine("request %llu: start failed (errno %d)", tag, error);
        // The errno comes from setting up the child or from its exec, as Start reports both the
        // same way.
        detail = static_cast<std::uint32_t>(error);
        return kStatusFailed;
    }
    LogLine("request %llu: started pid %d", tag, static_cast<int>(child->Pid()));

    std::uint32_t status = kStatusFailed;
    std::uint32_t exitCode = 0;
    // There is no time limit: a long-running program keeps this worker, and its held bytes, until
    // it ends or the service stops.
    switch (child->Wait(context.stopFd, exitCode, error)) {
        case ChildProcess::WaitOutcome::Ended:
            // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
            detail = exitCode;
            status = kStatusEnded;
            break;
        case ChildProcess::WaitOutcome::Stopped:
        case ChildProcess::WaitOutcome::WaitFailed:
            // In both cases the program may still be running and its result is unknown, so the
            // client is told that the service stopped waiting, not that the program failed.
            detail = kDetailStopping;
            status = kStatusStopping;
            break;
        case ChildProcess::WaitOutcome::ExitQueryFailed:
            // The program has ended but its code is lost, so the detail holds an errno; the failed
            // status tells the client not to read it as an exit code.
            detail = static_cast<std::uint32_t>(error);
            status = kStatusFailed;
            break;
    }
    LogLine("request %llu: %s, status %u detail %u", tag, OutcomeText(status), status, detail);
    return status;
}

}  // namespace updsvc
