#pragma once
// The logic of one connection between two engine processes, without an event loop of its own: the
// queue of what is written, the checks on what arrives, the order of deliveries and the wait of a
// send. The loop that drives it (the Qt adapter IpcConnection) is its Host: it watches the socket,
// calls the channel back when the socket turns readable or writable, and makes the later calls the
// channel asks for. What the channel promises is what IpcConnection promises its callers:
// - Post never blocks and keeps order; queued posts are written out before the connection goes.
// - Send waits for the result with a time-out and serves the sends that arrive meanwhile (not posts).
// - What arrives is checked first: frames of a foreign protocol or above the payload cap end the
//   connection; texts that are not UTF-8, unknown kinds and messages that name a process other than
//   the sending peer are dropped with a log line.
// - What a peer sent and this process has not yet delivered is capped by what holding it costs in
//   memory; past the cap the peer is not read until some of it has been delivered.
// - The end of the connection is reported once, after every post that came before it.
// Thread: a channel belongs to the thread that made it; every call is made there.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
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
#include "platform/ipc/IpcPeerSocket.h"

namespace qz {

// Who opened a connection; carried by its greeting.
enum class IpcPeerRole : std::int64_t { Unknown = 0, Child = 1, SecondInstance = 2 };

class IpcChannel {
public:
    // What a channel asks of the loop that drives it.
    class Host {
    public:
        // Watch the socket for reading or for writing, or stop doing so.
        virtual void WatchRead(bool on) = 0;
        virtual void WatchWrite(bool on) = 0;
        // Each asks for one later call, from the event loop, of OnInboxCall, DeliverOne or OnWakeCall.
        virtual void CallInbox() = 0;
        virtual void CallDelivery() = 0;
        virtual void CallWake() = 0;
        // A message for the owner: its handler's result, or nothing when there is no handler. A send
        // comes as soon as it is read, a post from DeliverOne. May destroy the channel.
        virtual std::optional<std::int64_t> Handle(const IpcMessage& message) = 0;
        // The peer has greeted (from DeliverOne).
        virtual void Ready() = 0;
        // The connection has ended, after every post that came before the end (from DeliverOne).
        // `announced`: the peer had greeted, so its owner was told of it. May destroy the channel.
        virtual void Ended(bool announced) = 0;

    protected:
        ~Host() = default;
    };

    // A manager that hangs costs a sender at most this long per send.
    static constexpr std::chrono::milliseconds kDefaultSendTimeout{5000};
    // How long Dial waits for an endpoint that is claimed but does not accept yet.
    static constexpr std::chrono::milliseconds kConnectWait{2000};
    // How long queued posts may take to be written out when a connection goes away.
    static constexpr std::chrono::milliseconds kTeardownFlush{1000};
    // Posts queued for a peer that does not read; beyond this, Post fails.
    static constexpr std::size_t kMaxQueuedBytes = 64u * 1024 * 1024;
    // The memory that what was read from a peer and not yet delivered may take (the messages, their
    // texts and the bookkeeping for each, not only their bytes on the wire); beyond this, that peer
    // is not read until the event loop has delivered some of it (its writes stall meanwhile).
    static constexpr std::size_t kMaxHeldBytes = 64u * 1024 * 1024;

    // Connects to the endpoint `name` and checks that a process of this user holds it. Nothing when
    // no process holds the endpoint, and, with a log line, when the folder or the peer fails its checks.
    static std::optional<IpcPeerSocket> Dial(const IpcEndpointName& name, std::chrono::milliseconds wait);

    // `awaitGreeting`: the peer's first frame must be its greeting (the side that accepted).
    IpcChannel(IpcPeerSocket socket, bool awaitGreeting, Host& host);
    ~IpcChannel();
    IpcChannel(const IpcChannel&) = delete;
    IpcChannel& operator=(const IpcChannel&) = delete;

    // The endpoint handle: unique in this process, never reused.
    std::uint64_t Id() const { return m_id; }
    pid_t PeerPid() const { return m_peer.pid; }
    uid_t PeerUid() const { return m_peer.uid; }
    IpcPeerRole PeerRole() const { return m_role; }
    bool IsOpen() const { return m_state != State::Closed; }
    bool HasGreeted() const { return m_greeted; }
    // The socket; -1 once the connection is closed.
    int Fd() const { return m_fd.Get(); }
    bool HasPendingOutput() const { return m_outOffset < m_out.size(); }
    std::size_t PendingOutputBytes() const { return m_out.size() - m_outOffset; }

    // Queues this side's greeting, the first frame of a connection made by Dial.
    bool Greet(IpcPeerRole role);
    // False when the connection is closed, the text is not UTF-8 or too long, or the queue is full.
    bool Post(const IpcMessage& message);
    // The receiver's result (0 when no handler took the message); nothing when the connection is
    // closed or closes meanwhile, or no answer came within the time-out.
    std::optional<std::int64_t> Send(const IpcMessage& message, std::chrono::milliseconds timeout);
    // Writes out every queued post, serving incoming sends meanwhile; true when nothing is left.
    bool Flush(std::chrono::milliseconds timeout);
    // Writes out what is queued (bounded), then closes; the end is reported like any other.
    void Close();
    // Ends the connection at once; the end is reported like any other.
    void MarkClosed(const char* reason);
    // Writes out what is queued (bounded, serving nothing meanwhile) and makes no call of the host
    // afterwards: the last call of a host that goes away.
    void Shutdown();

    // A pidfd for the peer process, taken so that it names the peer and no later process with its
    // number; invalid when the peer has already gone.
    ZebUniqueFd PeerPidfd() const;

    // The calls of the loop that drives the channel. OnReadable and OnInboxCall may end with the
    // channel destroyed (a handler of a send may destroy it).
    void OnReadable();
    void OnWritable() { WritePending(); }
    void OnInboxCall();
    void OnWakeCall() { m_wakeCallPending = false; }
    void DeliverOne();

    // True while the innermost handler running on this thread runs for a send from another process.
    static bool InSendMessage();

private:
    friend class IpcPump;
    enum class State { Open, Closed };
    struct Delivery {
        enum class What { Message, Ready, Closed } what;
        IpcMessage message;
    };

    // What this channel holds of what the peer sent: read and not yet decoded, handled or delivered.
    bool HoldsTooMuch() const { return m_heldCost + m_decoder.Buffered() >= kMaxHeldBytes; }
    static std::size_t HeldCost(const IpcFrame& frame);
    static std::size_t HeldCost(const Delivery& delivery);
    void Hold(std::size_t cost);
    void ReleaseDrainedStorage();
    void CallDeliveries();
    void ResumeReading();
    bool Enqueue(const IpcFrame& frame);
    bool WritePending();
    void ReadAvailable();
    void ProcessInbox();
    void HandleFrame(IpcFrame& frame);
    std::optional<IpcMessage> Accept(IpcFrame& frame);
    void QueueDelivery(Delivery::What what, IpcMessage message = {});
    void WakeNestedLoops();
    void ProtocolError(const char* what);
    void ScheduleInbox();
    void FlushForTeardown();
    void SetReadWatch(bool on);

    const std::uint64_t m_id;
    ucred m_peer;
    ZebUniqueFd m_fd;
    Host* m_host;  // null after Shutdown
    State m_state = State::Open;
    bool m_greeted;  // the peer's greeting has been handled (always, for one made by Dial)
    IpcPeerRole m_role = IpcPeerRole::Unknown;
    // Handed out as weak references to the code that calls a handler, which may destroy this channel.
    const std::shared_ptr<char> m_life = std::make_shared<char>('\0');

    IpcFrameDecoder m_decoder;
    std::string m_out;
    std::size_t m_outOffset = 0;
    std::deque<IpcFrame> m_inbox;       // read, not yet handled
    std::deque<Delivery> m_deliveries;  // posts and events waiting for the event loop
    std::size_t m_heldCost = 0;         // the memory the frames in m_inbox and m_deliveries take
    std::size_t m_mostHeldCost = 0;     // the most m_heldCost came to since the queues were last empty
    std::size_t m_longestInbox = 0;     // the longest each queue grew since it was last empty
    std::size_t m_longestDeliveries = 0;
    std::size_t m_deliveryCalls = 0;  // calls of DeliverOne asked of the host and not yet made
    std::uint32_t m_nextSeq = 0;
    std::unordered_set<std::uint32_t> m_outstanding;  // sends waiting for their reply
    std::unordered_map<std::uint32_t, std::int64_t> m_replies;
    bool m_readWatched = true;
    bool m_closePending = false;
    bool m_closeQueued = false;
    bool m_inboxCallPending = false;
    bool m_wakeCallPending = false;
};

}  // namespace qz
