#pragma once
// The logic of the one endpoint other processes find by class and title (FindWindow), without an
// event loop of its own: the claim under a lock file, so that when two managers start at once
// exactly one holds the endpoint and the other learns that another manager runs; the replacement of
// a socket left by a manager that ended; and the acceptance of connections, each from a process of
// this user only. The loop that drives it (the Qt adapter IpcServer) is its Host: it watches the
// listening socket, calls AcceptPending when it turns readable, and takes each accepted connection.
// The socket is removed and the endpoint given up when the listener goes.
// Thread: the thread that claims the endpoint (the user-interface thread); every call is made there.
#include <cstddef>
#include <memory>

#include "platform/ZebUniqueFd.h"
#include "platform/ipc/IpcEndpointName.h"
#include "platform/ipc/IpcPeerSocket.h"
#include "platform/ipc/IpcRuntimeDir.h"

namespace qz {

class IpcListener {
public:
    class Host {
    public:
        // How many connections the host holds now; a peer beyond kMaxConnections is turned away.
        virtual std::size_t ConnectionCount() const = 0;
        // A connection from a process of this user, to be owned by the host.
        virtual void Accepted(IpcPeerSocket socket) = 0;

    protected:
        ~Host() = default;
    };

    enum class ClaimStatus { Claimed, HeldByAnother, Failed };

    static constexpr std::size_t kMaxConnections = 1024;

    // The endpoint, held; null (and *status saying why) when another process holds it or it cannot
    // be claimed. Connections are accepted only once a host is set.
    static std::unique_ptr<IpcListener> Claim(const IpcEndpointName& name, ClaimStatus* status);
    // True while some process holds the endpoint (its lock is taken).
    static bool IsClaimed(const IpcEndpointName& name);
    static bool IsClaimed(const IpcRuntimeDir& dir, const IpcEndpointName& name);

    // Removes the socket and gives the endpoint up.
    ~IpcListener();
    IpcListener(const IpcListener&) = delete;
    IpcListener& operator=(const IpcListener&) = delete;

    void SetHost(Host* host) { m_host = host; }
    const IpcEndpointName& Name() const { return m_name; }
    // The listening socket, readable when a connection waits.
    int Fd() const { return m_listener.Get(); }
    // Takes the connections that wait (a bounded number per call) and hands each to the host.
    void AcceptPending();

private:
    friend class IpcPump;
    IpcListener(IpcRuntimeDir dir, IpcEndpointName name, ZebUniqueFd lock, ZebUniqueFd listener);

    IpcRuntimeDir m_dir;
    IpcEndpointName m_name;
    ZebUniqueFd m_lock;
    ZebUniqueFd m_listener;
    Host* m_host = nullptr;
    // Handed out as weak references to the waits, which run handlers that may destroy this listener.
    const std::shared_ptr<char> m_life = std::make_shared<char>('\0');
};

}  // namespace qz
