#pragma once
// PipeServer: stands in for the service's message-mode named pipe. The socket is an AF_UNIX
// SOCK_SEQPACKET socket (one message per request, kept whole, the reply on the same connection)
// in a folder that only the service's account may change, open to every local account; each
// connection gets a worker thread of its own within the caps of WorkerSlots.
//
// Threads: PipeServerThread runs on the server thread; PipeClientThread on one worker thread per
// connection; Stop on any thread (the service library's signal thread). Workers share the server
// through a shared_ptr, so it outlives every one of them.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "updatesvc/launch/LaunchHandler.h"
#include "updatesvc/launch/SessionDirectory.h"
#include "updatesvc/server/MemoryBudget.h"
#include "updatesvc/server/ServiceSettings.h"
#include "updatesvc/server/StopEvent.h"
#include "updatesvc/server/WorkerSlots.h"
#include "updatesvc/util/UniqueFd.h"

namespace updsvc {

class PipeServer : public std::enable_shared_from_this<PipeServer> {
public:
    PipeServer(const ServiceSettings& settings, std::unique_ptr<SessionDirectory> sessions,
               const ServiceIdentity& identity);
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;
    ~PipeServer();

    // Makes the stop event and the listening socket; false, with a log line, when it cannot.
    bool Open();
    // Serves connections until the stop event; then closes and removes the socket.
    void PipeServerThread();
    // Sets the stopping flag and signals the stop event: the server loop ends, workers waiting for
    // a request close, workers waiting for a program answer status 1.
    void Stop() noexcept;
    // Waits, at most the stop wait of the settings, until every worker has answered and ended.
    bool WaitForWorkers();

private:
    void AcceptOne();
    void PipeClientThread(UniqueFd connection, PeerCredentials peer, std::uint64_t serial);
    bool PrepareSocketFolder() const;
    bool RemoveStaleSocket() const;

    const ServiceSettings m_settings;
    const std::unique_ptr<SessionDirectory> m_sessions;
    LaunchContext m_context;
    StopEvent m_stop;
    std::atomic<bool> m_stopping{false};
    WorkerSlots m_slots;
    MemoryBudget m_budget;
    UniqueFd m_listen;
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    std::atomic<std::uint64_t> m_serial{0};
};

}  // namespace updsvc
