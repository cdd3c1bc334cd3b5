#pragma once
// ServiceProcess: the real tovUpdSv started as a separate process for a test, on a socket the
// test chooses, optionally under another account. It counts as started once it has told its
// (test-provided) service manager socket "READY=1"; its standard error goes to a log file.
// Under another account it runs from a copy in the test's folder: that account may not reach the
// build folder at all (a clone below a home folder of mode 0700).
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "updatesvc/util/UniqueFd.h"

namespace updsvc::test {

class ServiceProcess {
public:
    struct Options {
        std::string folder;                    // for the notification socket and the log
        std::string socketPath;                // QUILLOMATICS_UPDSVC_SOCKET
        std::vector<std::string> environment;  // further NAME=value entries
        std::optional<uid_t> runAs;            // account (uid = gid) to run the service as
    };

    // Copies the service into `folder` for `uid` to run; false, with the reason, when that
    // account cannot run the copy (it cannot reach the folder, say). Start does the same.
    static bool PrepareToRunAs(const std::string& folder, uid_t uid, std::string& reason);

    explicit ServiceProcess(Options options);
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;
    // Kills the service if it still runs (never the programs it started).
    ~ServiceProcess();

    // Starts it and waits for its readiness; false when it ended or did not get ready in time.
    bool Start(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Sends SIGTERM and waits; its exit status, or -1 when it did not exit in time.
    int Stop(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Waits for it to end; its exit status, or -1 when it did not in time.
    int WaitForExit(std::chrono::milliseconds timeout);
    pid_t Pid() const { return m_pid; }
    std::string Log() const;

private:
    Options m_options;
    UniqueFd m_notify;
    pid_t m_pid = -1;
    int m_status = -1;
};

// The path of the built tovUpdSv.
std::string ServiceExecutable();

}  // namespace updsvc::test
