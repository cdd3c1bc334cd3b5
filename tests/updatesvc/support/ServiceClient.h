#pragma once
// ServiceClient: one connection to the service's socket, as the test process or as another
// account (the connection is made by a child running as that account, so the service sees that
// account as its peer, and then handed back).
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "updatesvc/util/UniqueFd.h"

namespace updsvc::test {

class ServiceClient {
public:
    enum class Outcome { Reply, ClosedWithoutReply, TimedOut };

    // Connects; IsConnected() tells whether it worked.
    explicit ServiceClient(const std::string& socketPath, std::optional<uid_t> as = std::nullopt);

    bool IsConnected() const { return m_fd.IsOpen(); }
    bool Send(const std::string& message);
    // Waits for the reply or the end of the connection.
    Outcome Receive(std::string& reply, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    void Close() { m_fd.Reset(); }

    // The request bytes for a path, a command line and a session id text.
    static std::string Request(const std::string& path, const std::string& commandLine,
                               const std::string& session = "");
    // The 19 reply bytes for a status and a detail.
    static std::string Reply(std::uint32_t status, std::uint32_t detail);

private:
    UniqueFd m_fd;
};

// Sends one request and answers the reply, or nothing when the connection closed without one.
std::optional<std::string> AskService(const std::string& socketPath, const std::string& request,
                                      std::optional<uid_t> as = std::nullopt);

}  // namespace updsvc::test
