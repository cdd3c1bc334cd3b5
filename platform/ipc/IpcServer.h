#pragma once
// Stands in for the manager's tray window as the one endpoint other processes find by class and
// title (FindWindow) and message. The endpoint is claimed under a lock file, so when two managers
// start at once exactly one holds it and the other learns that another manager runs; a socket left
// by a manager that ended is replaced. Every connection a peer of the same user opens is owned by
// the server; the owner sees it once it has greeted ("ready"), addresses it by its id (the endpoint
// handle of that child) and is told when it ends, after which the id no longer resolves.
// Thread: the thread that claims the endpoint (the user-interface thread), with a Qt event loop.
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ZebUniqueFd.h"
#include "platform/ipc/IpcConnection.h"
#include "platform/ipc/IpcEndpointName.h"
#include "platform/ipc/IpcRuntimeDir.h"

class QSocketNotifier;

namespace qz {

class IpcServer : public QObject {
public:
    enum class ClaimStatus { Claimed, HeldByAnother, Failed };
    struct Claim {
        ClaimStatus status = ClaimStatus::Failed;
        std::unique_ptr<IpcServer> server;  // set when Claimed
    };
    using ReadyHandler = std::function<void(IpcConnection& connection)>;

    // A peer beyond this many connections is turned away.
    static constexpr std::size_t kMaxConnections = 1024;

    static Claim ClaimEndpoint(const IpcEndpointName& name);
    // True while some process holds the endpoint (its lock is taken).
    static bool IsClaimed(const IpcEndpointName& name);
    static bool IsClaimed(const IpcRuntimeDir& dir, const IpcEndpointName& name);

    // Writes out what is queued for every peer (bounded), closes every connection, removes the socket
    // and gives the endpoint up.
    ~IpcServer() override;

    const IpcEndpointName& name() const { return m_name; }

    void setReadyHandler(ReadyHandler handler) { m_readyHandler = std::move(handler); }
    void setMessageHandler(IpcConnection::MessageHandler handler) { m_messageHandler = std::move(handler); }
    void setClosedHandler(IpcConnection::ClosedHandler handler) { m_closedHandler = std::move(handler); }

    // The connection with this id, or null when it has ended (or never was).
    IpcConnection* connection(std::uint64_t id) const;
    std::vector<IpcConnection*> connections() const;

    // Writes out every queued post to every peer, serving incoming sends meanwhile.
    bool flush(std::chrono::milliseconds timeout = IpcConnection::kTeardownFlush);

protected:
    bool event(QEvent* event) override;

private:
    friend class IpcPump;
    friend class IpcConnection;
    IpcServer(IpcRuntimeDir dir, IpcEndpointName name, ZebUniqueFd lock, ZebUniqueFd listener);

    void acceptPending();
    void connectionReady(IpcConnection& connection);
    void retire(IpcConnection* connection);
    bool anyPendingOutput() const;

    IpcRuntimeDir m_dir;
    IpcEndpointName m_name;
    ZebUniqueFd m_lock;
    ZebUniqueFd m_listener;
    std::unique_ptr<QSocketNotifier> m_notifier;  // declared after the descriptors: destroyed first
    std::map<std::uint64_t, std::unique_ptr<IpcConnection>> m_connections;
    std::vector<std::unique_ptr<IpcConnection>> m_retired;  // ended; destroyed from the event loop
    bool m_purgePending = false;

    ReadyHandler m_readyHandler;
    IpcConnection::MessageHandler m_messageHandler;
    IpcConnection::ClosedHandler m_closedHandler;
};

}  // namespace qz
