#pragma once
// Stands in for the manager's tray window as the one endpoint other processes find by class and
// title (FindWindow) and message, for a thread that runs a Qt event loop. The claim, the lock and the
// acceptance of peers are an IpcListener's; every connection a peer of the same user opens is owned
// by the server; the owner sees it once it has greeted ("ready"), addresses it by its id (the
// endpoint handle of that child) and is told when it ends, after which the id no longer resolves.
// Thread: the thread that claims the endpoint (the user-interface thread), with a Qt event loop.
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ipc/IpcEndpointName.h"
#include "platform/ipc/IpcListener.h"
#include "platform/ipcqt/IpcConnection.h"

class QSocketNotifier;

namespace qz {

class IpcServer : public QObject, private IpcListener::Host {
public:
    using ClaimStatus = IpcListener::ClaimStatus;
    struct Claim {
        ClaimStatus status = ClaimStatus::Failed;
        std::unique_ptr<IpcServer> server;  // set when Claimed
    };
    using ReadyHandler = std::function<void(IpcConnection& connection)>;

    // A peer beyond this many connections is turned away.
    static constexpr std::size_t kMaxConnections = IpcListener::kMaxConnections;

    static Claim ClaimEndpoint(const IpcEndpointName& name);
    // True while some process holds the endpoint (its lock is taken).
    static bool IsClaimed(const IpcEndpointName& name);

    // Writes out what is queued for every peer (bounded), closes every connection, removes the socket
    // and gives the endpoint up.
    ~IpcServer() override;

    const IpcEndpointName& Name() const { return m_listener->Name(); }

    void SetReadyHandler(ReadyHandler handler) { m_readyHandler = std::move(handler); }
    void SetMessageHandler(IpcConnection::MessageHandler handler) { m_messageHandler = std::move(handler); }
    void SetClosedHandler(IpcConnection::ClosedHandler handler) { m_closedHandler = std::move(handler); }

    // The connection with this id, or null when it has ended (or never was).
    IpcConnection* Connection(std::uint64_t id) const;
    std::vector<IpcConnection*> Connections() const;

    // Writes out every queued post to every peer, serving incoming sends meanwhile.
    bool Flush(std::chrono::milliseconds timeout = IpcConnection::kTeardownFlush);

protected:
    bool event(QEvent* event) override;

private:
    friend class IpcConnection;
    explicit IpcServer(std::unique_ptr<IpcListener> listener);

    void ConnectionReady(IpcConnection& connection);
    void Retire(IpcConnection* connection);
    bool AnyPendingOutput() const;

    // IpcListener::Host
    std::size_t ConnectionCount() const override { return m_connections.size(); }
    void Accepted(IpcPeerSocket socket) override;

    std::unique_ptr<IpcListener> m_listener;
    std::unique_ptr<QSocketNotifier> m_notifier;  // declared after the listener: destroyed first
    std::map<std::uint64_t, std::unique_ptr<IpcConnection>> m_connections;
    std::vector<std::unique_ptr<IpcConnection>> m_retired;  // ended; destroyed from the event loop
    bool m_purgePending = false;

    ReadyHandler m_readyHandler;
    IpcConnection::MessageHandler m_messageHandler;
    IpcConnection::ClosedHandler m_closedHandler;
};

}  // namespace qz
