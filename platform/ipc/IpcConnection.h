#pragma once
// Stands in for the window-message path between two engine processes (PostMessage, SendMessage and
// WM_COPYDATA to a window of another process). One connection joins a child (or a second manager
// start) to the manager and carries messages both ways; the manager's side is created by IpcServer,
// the other side by Connect.
// What it promises:
// - post() never blocks and keeps order: the frame is queued and written when the socket takes it.
//   The receiver dispatches each post through the Qt event loop, one event per message, so posts are
//   also delivered inside modal loops. Queued posts are written out before the connection goes away.
// - send() waits for the receiver's result, with a time-out, and while it waits serves sends that
//   arrive from any process (but not posts, timers or input); InSendMessage() tells a handler that it
//   runs for a send from another process. A send is served as soon as it is read, so it may overtake
//   posts that arrived before it but are not yet dispatched.
// - What arrives is checked first: frames of a foreign protocol or above the payload cap close the
//   connection; texts that are not UTF-8, unknown kinds and messages that name a process other than
//   the sending peer are dropped with a log line. Peers of another user are never accepted.
// - The end of the connection is reported once to its owner, after every post that came before it.
// Thread: a connection belongs to the thread that made it, which runs a Qt event loop (the
// user-interface thread); every call is made there.
#include <sys/socket.h>
#include <sys/types.h>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/ZebUniqueFd.h"
#include "platform/ipc/IpcEndpointName.h"
#include "platform/ipc/IpcFrame.h"
#include "platform/ipc/IpcFrameDecoder.h"
#include "platform/ipc/IpcMessage.h"

class QSocketNotifier;

namespace qz {

class IpcServer;

// Who opened a connection; carried by its greeting.
enum class IpcPeerRole : std::int64_t { Unknown = 0, Child = 1, SecondInstance = 2 };

class IpcConnection : public QObject {
public:
    using MessageHandler = std::function<std::int64_t(IpcConnection& from, const IpcMessage& message)>;
    using ClosedHandler = std::function<void(IpcConnection& connection)>;

    // A manager that hangs costs a sender at most this long per send.
    static constexpr std::chrono::milliseconds kDefaultSendTimeout{5000};
    // How long Connect waits for an endpoint that is claimed but does not accept yet.
    static constexpr std::chrono::milliseconds kConnectWait{2000};
    // How long queued posts may take to be written out when a connection goes away.
    static constexpr std::chrono::milliseconds kTeardownFlush{1000};
    // Posts queued for a peer that does not read; beyond this, post() fails.
    static constexpr std::size_t kMaxQueuedBytes = 64u * 1024 * 1024;
    // Messages read from a peer and not yet delivered; beyond this, that peer is not read until the
    // event loop has delivered some of them (its writes stall meanwhile).
    static constexpr std::size_t kMaxHeldBytes = 64u * 1024 * 1024;

    // Connects to the endpoint `name` (FindWindow plus the right to message it). Null when no process
    // holds the endpoint, and, with a log line, when the folder or the peer fails its checks.
    static std::unique_ptr<IpcConnection> Connect(const IpcEndpointName& name, IpcPeerRole role,
                                                  std::chrono::milliseconds wait = kConnectWait);
    ~IpcConnection() override;

    // The endpoint handle: unique in this process, never reused.
    std::uint64_t id() const { return m_id; }
    pid_t peerPid() const { return m_peer.pid; }
    uid_t peerUid() const { return m_peer.uid; }
    IpcPeerRole peerRole() const { return m_role; }
    bool isOpen() const { return m_state != State::Closed; }

    // False when the connection is closed, the text is not UTF-8 or too long, or the queue is full.
    bool post(const IpcMessage& message);
    // The receiver's result (0 when no handler took the message); nothing when the connection is
    // closed or closes meanwhile, or no answer came within the time-out.
    std::optional<std::int64_t> send(const IpcMessage& message,
                                     std::chrono::milliseconds timeout = kDefaultSendTimeout);
    // Writes out every queued post, serving incoming sends meanwhile; true when nothing is left.
    bool flush(std::chrono::milliseconds timeout = kTeardownFlush);
    // Writes out what is queued (bounded), then closes; the end is reported like any other.
    void close();

    // A pidfd for the peer process, taken so that it names the peer and no later process with its
    // number; invalid when the peer has already gone.
    ZebUniqueFd peerPidfd() const;

    void setMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }
    void setClosedHandler(ClosedHandler handler) { m_closedHandler = std::move(handler); }

    // True while the innermost handler running on this thread runs for a send from another process.
    static bool InSendMessage();

protected:
    bool event(QEvent* event) override;

private:
    friend class IpcPump;
    friend class IpcServer;
    enum class State { Open, Closed };
    struct Delivery {
        enum class What { Message, Ready, Closed } what;
        IpcMessage message;
    };

    // `server` null: made by Connect, greeted already (its own greeting is the first frame it writes).
    IpcConnection(ZebUniqueFd fd, const ucred& peer, IpcServer* server);

    bool onOwnThread(const char* what) const;
    bool hasPendingOutput() const { return m_outOffset < m_out.size(); }
    // What this connection holds of what the peer sent: read and not yet decoded, handled or delivered.
    bool holdsTooMuch() const { return m_heldBytes + m_decoder.buffered() >= kMaxHeldBytes; }
    void resumeReading();
    bool enqueue(const IpcFrame& frame);
    bool writePending();
    void readAvailable();
    void processInbox();
    void handleFrame(IpcFrame& frame);
    std::optional<IpcMessage> accept(IpcFrame& frame);
    void queueDelivery(Delivery::What what, IpcMessage message = {});
    void wakeNestedLoops();
    void deliverOne();
    void markClosed(const char* reason);
    void protocolError(const char* what);
    void scheduleInbox();
    void flushForTeardown();

    const std::uint64_t m_id;
    ucred m_peer;
    State m_state = State::Open;
    IpcServer* m_server;  // the server that owns this connection; null for one made by Connect
    bool m_greeted;       // the peer's greeting has been handled (always, for one made by Connect)
    IpcPeerRole m_role = IpcPeerRole::Unknown;

    ZebUniqueFd m_fd;
    std::unique_ptr<QSocketNotifier> m_readNotifier;  // declared after m_fd: destroyed before it
    std::unique_ptr<QSocketNotifier> m_writeNotifier;

    IpcFrameDecoder m_decoder;
    std::string m_out;
    std::size_t m_outOffset = 0;
    std::deque<IpcFrame> m_inbox;       // read, not yet handled
    std::deque<Delivery> m_deliveries;  // posts and events waiting for the event loop
    std::size_t m_heldBytes = 0;        // the frames in m_inbox and the messages in m_deliveries
    std::uint32_t m_nextSeq = 0;
    std::unordered_set<std::uint32_t> m_outstanding;  // sends waiting for their reply
    std::unordered_map<std::uint32_t, std::int64_t> m_replies;
    bool m_closePending = false;
    bool m_closeQueued = false;
    bool m_inboxEventPending = false;
    bool m_wakeEventPending = false;

    MessageHandler m_messageHandler;
    ClosedHandler m_closedHandler;
};

}  // namespace qz
