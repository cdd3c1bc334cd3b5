#pragma once
// Stands in for the window-message path between two engine processes (PostMessage, SendMessage and
// WM_COPYDATA to a window of another process), for a thread that runs a Qt event loop. One
// connection joins a child (or a second manager start) to the manager and carries messages both
// ways; the manager's side is created by IpcServer, the other side by Connect. The logic is an
// IpcChannel's, with all it promises; this class drives it from the Qt event loop:
// - Posts are delivered through the event loop, one event per message, so they also arrive inside
//   modal loops.
// - A send waits for the receiver's result, with a time-out, serving sends that arrive from any
//   process meanwhile (but not posts, timers or input); InSendMessage() tells a handler that it runs
//   for a send from another process. A send is served as soon as it is read, so it may overtake posts
//   that arrived before it but are not yet dispatched.
// - Peers of another user are never accepted; the end of the connection is reported once to its
//   owner, after every post that came before it.
// Thread: a connection belongs to the thread that made it, which runs a Qt event loop (the
// user-interface thread); every call is made there.
#include <sys/types.h>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ZebUniqueFd.h"
#include "platform/ipc/IpcChannel.h"
#include "platform/ipc/IpcEndpointName.h"
#include "platform/ipc/IpcMessage.h"
#include "platform/ipc/IpcPeerSocket.h"

class QSocketNotifier;

namespace qz {

class IpcServer;

class IpcConnection : public QObject, private IpcChannel::Host {
public:
    using MessageHandler = std::function<std::int64_t(IpcConnection& from, const IpcMessage& message)>;
    using ClosedHandler = std::function<void(IpcConnection& connection)>;

    static constexpr std::chrono::milliseconds kDefaultSendTimeout = IpcChannel::kDefaultSendTimeout;
    static constexpr std::chrono::milliseconds kConnectWait = IpcChannel::kConnectWait;
    static constexpr std::chrono::milliseconds kTeardownFlush = IpcChannel::kTeardownFlush;
    static constexpr std::size_t kMaxQueuedBytes = IpcChannel::kMaxQueuedBytes;
    static constexpr std::size_t kMaxHeldBytes = IpcChannel::kMaxHeldBytes;

    // Connects to the endpoint `name` (FindWindow plus the right to message it). Null when no process
    // holds the endpoint, and, with a log line, when the folder or the peer fails its checks.
    static std::unique_ptr<IpcConnection> Connect(const IpcEndpointName& name, IpcPeerRole role,
                                                  std::chrono::milliseconds wait = kConnectWait);
    ~IpcConnection() override;

    // The endpoint handle: unique in this process, never reused.
    std::uint64_t Id() const { return m_channel.Id(); }
    pid_t PeerPid() const { return m_channel.PeerPid(); }
    uid_t PeerUid() const { return m_channel.PeerUid(); }
    IpcPeerRole PeerRole() const { return m_channel.PeerRole(); }
    bool IsOpen() const { return m_channel.IsOpen(); }

    // False when the connection is closed, the text is not UTF-8 or too long, or the queue is full.
    bool Post(const IpcMessage& message);
    // The receiver's result (0 when no handler took the message); nothing when the connection is
    // closed or closes meanwhile, or no answer came within the time-out.
    std::optional<std::int64_t> Send(const IpcMessage& message,
                                     std::chrono::milliseconds timeout = kDefaultSendTimeout);
    // Writes out every queued post, serving incoming sends meanwhile; true when nothing is left.
    bool Flush(std::chrono::milliseconds timeout = kTeardownFlush);
    // Writes out what is queued (bounded), then closes; the end is reported like any other.
    void Close();

    // A pidfd for the peer process, taken so that it names the peer and no later process with its
    // number; invalid when the peer has already gone.
    ZebUniqueFd PeerPidfd() const { return m_channel.PeerPidfd(); }

    void SetMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }
    void SetClosedHandler(ClosedHandler handler) { m_closedHandler = std::move(handler); }

    // True while the innermost handler running on this thread runs for a send from another process.
    static bool InSendMessage() { return IpcChannel::InSendMessage(); }

protected:
    bool event(QEvent* event) override;

private:
    friend class IpcServer;

    // `server` null: made by Connect, greeted already (its own greeting is the first frame it writes).
    IpcConnection(IpcPeerSocket socket, IpcServer* server);

    bool OnOwnThread(const char* what) const;

    // IpcChannel::Host
    void WatchRead(bool on) override;
    void WatchWrite(bool on) override;
    void CallInbox() override;
    void CallDelivery() override;
    void CallWake() override;
    std::optional<std::int64_t> Handle(const IpcMessage& message) override;
    void Ready() override;
    void Ended(bool announced) override;

    IpcServer* m_server;  // the server that owns this connection; null for one made by Connect
    IpcChannel m_channel;
    std::unique_ptr<QSocketNotifier> m_readNotifier;   // declared after the channel: destroyed before
    std::unique_ptr<QSocketNotifier> m_writeNotifier;  // it closes the socket

    MessageHandler m_messageHandler;
    ClosedHandler m_closedHandler;
};

}  // namespace qz
