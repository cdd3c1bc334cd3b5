#include "platform/ipc/IpcChannel.h"

#include <poll.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/ipc/IpcListener.h"
#include "platform/ipc/IpcLog.h"
#include "platform/ipc/IpcPump.h"
#include "platform/ipc/IpcRuntimeDir.h"
#include "platform/ipc/IpcUtf8.h"
#include "platform/process/Pidfd.h"

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77  // Linux 6.5; older kernels answer ENOPROTOOPT
#endif

namespace qz {
namespace {

// One readable turn reads at most this much, so one busy peer cannot starve the others.
constexpr std::size_t kReadBudget = 1024 * 1024;

std::atomic<std::uint64_t> g_nextId{1};

// At most this many calls of DeliverOne wait in the event loop at a time; the deliveries beyond them
// get theirs as the first ones are made. The event loop keeps its own record of every call that
// waits, and never gives back the room a long backlog took there.
constexpr std::size_t kMaxDeliveryCalls = 1024;
// What the allocator takes beyond the bytes asked for, for its header and its rounding.
constexpr std::size_t kAllocationOverhead = 16;
// A queue element's share of the blocks of its std::deque and of their index.
constexpr std::size_t kQueueSlotOverhead = 16;
// Queues that grew beyond this many elements, and buffers beyond this many bytes, are given back
// once they are empty, rather than kept at their largest for ever.
constexpr std::size_t kKeptQueueLength = 1024;
constexpr std::size_t kKeptBufferBytes = 256 * 1024;
// A backlog that cost more than this is handed back to the system once it has drained.
constexpr std::size_t kTrimAfterBytes = 4 * 1024 * 1024;

// What a string's text takes beyond the string itself: nothing while it fits the string's own room.
std::size_t HeapCost(const std::string& text) {
    const char* inside = reinterpret_cast<const char*>(&text);
    if (text.data() >= inside && text.data() < inside + sizeof text) return 0;
    return text.capacity() + 1 + kAllocationOverhead;
}

template <typename T>
void ReleaseIfGrown(std::deque<T>& queue, std::size_t& longest) {
    if (queue.empty() && longest > kKeptQueueLength) std::deque<T>().swap(queue);
    if (queue.empty()) longest = 0;
}

// What the innermost running handler of this thread was called for.
thread_local bool t_inSend = false;

class DispatchScope {
public:
    explicit DispatchScope(bool sent) : m_previous(t_inSend) { t_inSend = sent; }
    ~DispatchScope() { t_inSend = m_previous; }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    bool m_previous;
};

const char* KindText(std::uint16_t kind) {
    const IpcKindInfo* info = IpcLookupKind(kind);
    return info ? info->name : "unknown";
}

}  // namespace

bool IpcChannel::InSendMessage() { return t_inSend; }

std::optional<IpcPeerSocket> IpcChannel::Dial(const IpcEndpointName& name, std::chrono::milliseconds wait) {
    if (!name.IsValid()) {
        IpcLogWarning("cannot connect to %s: not a valid endpoint name", name.Describe().c_str());
        return std::nullopt;
    }
    std::optional<IpcRuntimeDir> dir = IpcRuntimeDir::Open();
    if (!dir) return std::nullopt;
    const std::optional<sockaddr_un> address = dir->SocketAddress(name.SocketFileName());
    if (!address) return std::nullopt;
    const auto deadline = IpcPump::DeadlineAfter(wait);
    IpcPeerSocket socket;
    for (;;) {
        socket.fd.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket.fd) {
            IpcLogWarning("cannot connect to %s: socket failed: %s", name.Describe().c_str(),
                          std::strerror(errno));
            return std::nullopt;
        }
        if (::connect(socket.fd.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0)
            break;
        const int err = errno;
        if (err != ENOENT && err != ECONNREFUSED && err != EAGAIN && err != EINTR) {
            IpcLogWarning("cannot connect to %s: %s", name.Describe().c_str(), std::strerror(err));
            return std::nullopt;
        }
        // Refused or missing: either nobody holds the endpoint (a stale socket of a process that has
        // ended), or its owner has claimed it and is about to listen.
        if (!IpcListener::IsClaimed(*dir, name)) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) {
            IpcLogWarning("%s is held but does not accept connections", name.Describe().c_str());
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    socklen_t length = sizeof socket.peer;
    if (::getsockopt(socket.fd.Get(), SOL_SOCKET, SO_PEERCRED, &socket.peer, &length) != 0) {
        IpcLogWarning("cannot connect to %s: no peer credentials: %s", name.Describe().c_str(),
                      std::strerror(errno));
        return std::nullopt;
    }
    if (socket.peer.uid != ::geteuid()) {
        IpcLogWarning("refused %s: it is held by process %d of user %u", name.Describe().c_str(),
                      socket.peer.pid, unsigned(socket.peer.uid));
        return std::nullopt;
    }
    return socket;
}

IpcChannel::IpcChannel(IpcPeerSocket socket, bool awaitGreeting, Host& host)
    : m_id(g_nextId.fetch_add(1)),
      m_peer(socket.peer),
      m_fd(std::move(socket.fd)),
      m_host(&host),
      m_greeted(!awaitGreeting) {
    IpcPump::Add(this);
}

IpcChannel::~IpcChannel() {
    Shutdown();
    IpcPump::Remove(this);
}

void IpcChannel::Shutdown() {
    if (m_host == nullptr) return;
    if (m_state != State::Closed && HasPendingOutput()) FlushForTeardown();
    m_host = nullptr;
}

bool IpcChannel::Greet(IpcPeerRole role) {
    IpcFrame hello;
    hello.type = IpcFrameType::Hello;
    hello.lParam = static_cast<std::int64_t>(role);
    return Enqueue(hello);
}

bool IpcChannel::Enqueue(const IpcFrame& frame) {
    if (m_state == State::Closed || !m_fd) return false;
    const std::size_t size = IpcFrame::kHeaderSize + frame.payload.size();
    if (m_out.size() - m_outOffset + size > kMaxQueuedBytes) {
        IpcLogWarning("%s to process %d dropped: %zu bytes already wait for that process",
                      KindText(frame.kind), m_peer.pid, m_out.size() - m_outOffset);
        return false;
    }
    frame.AppendTo(m_out);
    return WritePending();
}

bool IpcChannel::WritePending() {
    while (m_fd && HasPendingOutput()) {
        ssize_t n = ::send(m_fd.Get(), m_out.data() + m_outOffset, m_out.size() - m_outOffset,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_outOffset += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        MarkClosed(n < 0 ? std::strerror(errno) : "the peer takes no more");
        return false;
    }
    if (!m_fd) return false;
    if (!HasPendingOutput()) {
        if (m_out.capacity() > kKeptBufferBytes)
            std::string().swap(m_out);
        else
            m_out.clear();
        m_outOffset = 0;
    } else if (m_outOffset >= 1024 * 1024) {
        m_out.erase(0, m_outOffset);
        m_outOffset = 0;
    }
    if (m_host) m_host->WatchWrite(HasPendingOutput());
    return true;
}

void IpcChannel::SetReadWatch(bool on) {
    if (m_readWatched == on) return;
    m_readWatched = on;
    if (m_host) m_host->WatchRead(on);
}

void IpcChannel::OnReadable() {
    ReadAvailable();
    ProcessInbox();  // may end with this channel destroyed: nothing may follow
}

void IpcChannel::ReadAvailable() {
    std::size_t total = 0;
    char buffer[64 * 1024];
    while (m_fd && total < kReadBudget && !HoldsTooMuch()) {
        ssize_t n = ::recv(m_fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            m_decoder.Feed(buffer, static_cast<std::size_t>(n));
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            MarkClosed("the peer has closed it");
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) MarkClosed(std::strerror(errno));
        break;
    }
    IpcFrame frame;
    for (;;) {
        IpcFrameDecoder::Status status = m_decoder.Next(frame);
        if (status == IpcFrameDecoder::Status::Frame) {
            Hold(HeldCost(frame));
            m_inbox.push_back(std::move(frame));
            m_longestInbox = std::max(m_longestInbox, m_inbox.size());
            frame = IpcFrame();
            continue;
        }
        if (status == IpcFrameDecoder::Status::Error) {
            // The frames before the bad one were sound and are still handled.
            IpcLogWarning("process %d sent %s; connection closed", m_peer.pid,
                          IpcFrameDecoder::ErrorText(m_decoder.GetError()));
            MarkClosed("protocol error");
        }
        break;
    }
    // Until the event loop delivers some of what is held, the peer waits; the pump leaves it out too.
    if (m_fd && HoldsTooMuch()) SetReadWatch(false);
}

void IpcChannel::ResumeReading() {
    if (m_fd && !m_readWatched && !HoldsTooMuch()) SetReadWatch(true);
}

void IpcChannel::OnInboxCall() {
    m_inboxCallPending = false;
    ProcessInbox();
}

void IpcChannel::ProcessInbox() {
    const std::weak_ptr<char> alive = m_life;
    // One frame at a time from the front: a handler may wait in a nested pump that goes on with the
    // following frames, and the order must hold all the same.
    while (!m_inbox.empty()) {
        IpcFrame frame = std::move(m_inbox.front());
        m_inbox.pop_front();
        m_heldCost -= HeldCost(frame);
        if (m_inbox.empty()) ReleaseDrainedStorage();
        HandleFrame(frame);
        if (alive.expired()) return;
    }
    ResumeReading();  // sends and dropped frames held room too
    if (m_closePending && !m_closeQueued) {
        m_closeQueued = true;
        QueueDelivery(Delivery::What::Closed);
    }
}

void IpcChannel::HandleFrame(IpcFrame& frame) {
    // Frames read together with the end of the connection are handled like any others, so the
    // greeting is checked here, not by the state of the socket.
    if (!m_greeted) {
        if (frame.type != IpcFrameType::Hello) {
            ProtocolError("its first frame is no greeting");
            return;
        }
        m_role = static_cast<IpcPeerRole>(frame.lParam);
        m_greeted = true;
        QueueDelivery(Delivery::What::Ready);
        return;
    }
    switch (frame.type) {
        case IpcFrameType::Hello:
            ProtocolError("a greeting in the middle of the conversation");
            return;
        case IpcFrameType::Reply:
            // A reply to a send that has given up waiting is dropped here.
            if (m_outstanding.erase(frame.seq) != 0) m_replies[frame.seq] = frame.lParam;
            return;
        case IpcFrameType::Post:
            if (std::optional<IpcMessage> message = Accept(frame))
                QueueDelivery(Delivery::What::Message, std::move(*message));
            return;
        case IpcFrameType::Send: {
            if (m_state == State::Closed) return;  // the sender has gone; nobody waits for the answer
            std::int64_t result = 0;
            bool handled = false;
            if (std::optional<IpcMessage> message = Accept(frame); message && m_host) {
                const std::weak_ptr<char> alive = m_life;
                std::optional<std::int64_t> answer;
                {
                    DispatchScope scope(true);
                    answer = m_host->Handle(*message);
                }
                if (alive.expired()) return;
                handled = answer.has_value();
                result = answer.value_or(0);
            }
            IpcFrame reply;
            reply.type = IpcFrameType::Reply;
            reply.kind = frame.kind;
            reply.seq = frame.seq;
            reply.lParam = result;
            reply.flags = handled ? IpcFrame::kFlagHandled : 0;
            Enqueue(reply);
            return;
        }
    }
}

std::optional<IpcMessage> IpcChannel::Accept(IpcFrame& frame) {
    const IpcKindInfo* info = IpcLookupKind(frame.kind);
    if (info == nullptr) {
        IpcLogInfo("message of unknown kind %u from process %d ignored", unsigned(frame.kind), m_peer.pid);
        return std::nullopt;
    }
    if (!frame.payloadIsUtf8) {
        IpcLogWarning("%s from process %d dropped: its text is not valid UTF-8", info->name, m_peer.pid);
        return std::nullopt;
    }
    const bool copyData = (frame.flags & IpcFrame::kFlagCopyData) != 0;
    if (!copyData && !frame.payload.empty()) {
        IpcLogWarning("%s from process %d dropped: it carries text but is no copy-data message", info->name,
                      m_peer.pid);
        return std::nullopt;
    }
    if (info->pidField != IpcPidField::None) {
        const std::int64_t named = info->pidField == IpcPidField::WParam ? frame.wParam : frame.lParam;
        if (named != static_cast<std::int64_t>(m_peer.pid)) {
            IpcLogWarning("%s from process %d dropped: it names process %lld", info->name, m_peer.pid,
                          static_cast<long long>(named));
            return std::nullopt;
        }
    }
    IpcMessage message;
    message.kind = info->kind;
    message.wParam = frame.wParam;
    message.lParam = info->lParamIsEndpoint ? static_cast<std::int64_t>(m_id) : frame.lParam;
    if (copyData) message.copyData = std::move(frame.payload);
    return message;
}

std::size_t IpcChannel::HeldCost(const IpcFrame& frame) {
    return sizeof(IpcFrame) + kQueueSlotOverhead + HeapCost(frame.payload);
}

std::size_t IpcChannel::HeldCost(const Delivery& delivery) {
    return sizeof(Delivery) + kQueueSlotOverhead +
           (delivery.message.copyData ? HeapCost(*delivery.message.copyData) : 0);
}

void IpcChannel::Hold(std::size_t cost) {
    m_heldCost += cost;
    m_mostHeldCost = std::max(m_mostHeldCost, m_heldCost);
}

// Once nothing is held any more, the queues and the decoder's buffer shrink back to their usual
// size, and after a large backlog the allocator hands the pages it freed back to the system.
void IpcChannel::ReleaseDrainedStorage() {
    ReleaseIfGrown(m_inbox, m_longestInbox);
    ReleaseIfGrown(m_deliveries, m_longestDeliveries);
    if (!m_inbox.empty() || !m_deliveries.empty()) return;
    m_decoder.ReleaseSpareRoom(kKeptBufferBytes);
    if (m_mostHeldCost > kTrimAfterBytes) {
#if defined(__GLIBC__)
        ::malloc_trim(0);
#endif
    }
    m_mostHeldCost = m_heldCost;
}

void IpcChannel::QueueDelivery(Delivery::What what, IpcMessage message) {
    m_deliveries.push_back(Delivery{what, std::move(message)});
    Hold(HeldCost(m_deliveries.back()));
    m_longestDeliveries = std::max(m_longestDeliveries, m_deliveries.size());
    CallDeliveries();
}

void IpcChannel::CallDeliveries() {
    while (m_host && m_deliveryCalls < m_deliveries.size() && m_deliveryCalls < kMaxDeliveryCalls) {
        ++m_deliveryCalls;
        m_host->CallDelivery();
    }
}

// An event loop nested in a handler (a dialog, a menu) may take calls asked for before the current
// dispatch began for already seen and leave them until that dispatch ends; one freshly asked for call
// makes it deliver them. One such call at a time is enough.
void IpcChannel::WakeNestedLoops() {
    if (m_wakeCallPending || m_deliveries.empty() || m_host == nullptr) return;
    m_wakeCallPending = true;
    m_host->CallWake();
}

void IpcChannel::DeliverOne() {
    if (m_deliveryCalls > 0) --m_deliveryCalls;
    if (m_deliveries.empty() || m_host == nullptr) return;
    Delivery delivery = std::move(m_deliveries.front());
    m_deliveries.pop_front();
    m_heldCost -= HeldCost(delivery);
    if (m_deliveries.empty()) ReleaseDrainedStorage();
    CallDeliveries();  // before the handler, so that a loop nested in it goes on delivering
    ResumeReading();
    WakeNestedLoops();
    DispatchScope scope(false);
    switch (delivery.what) {
        case Delivery::What::Message:
            if (!m_host->Handle(delivery.message))
                IpcLogDebug("%s from process %d has no handler", IpcKindName(delivery.message.kind),
                            m_peer.pid);
            return;
        case Delivery::What::Ready:
            m_host->Ready();
            return;
        case Delivery::What::Closed:
            m_host->Ended(m_greeted);
            return;
    }
}

void IpcChannel::MarkClosed(const char* reason) {
    if (m_state == State::Closed) return;
    IpcLogInfo("connection %llu with process %d closed: %s", static_cast<unsigned long long>(m_id),
               m_peer.pid, reason);
    m_state = State::Closed;
    m_closePending = true;
    SetReadWatch(false);
    if (m_host) m_host->WatchWrite(false);
    m_fd.Reset();
    std::string().swap(m_out);
    m_outOffset = 0;
    // m_outstanding stays: a reply read together with the end is still in the inbox.
    ScheduleInbox();  // reports the end once what was read before it has been handled
}

void IpcChannel::ProtocolError(const char* what) {
    IpcLogWarning("process %d broke the protocol (%s); connection closed", m_peer.pid, what);
    m_inbox.clear();  // nothing more from a peer that does not keep to the protocol
    MarkClosed("protocol error");
}

void IpcChannel::ScheduleInbox() {
    if (m_inboxCallPending || m_host == nullptr) return;
    m_inboxCallPending = true;
    m_host->CallInbox();
}

bool IpcChannel::Post(const IpcMessage& message) {
    IpcFrame frame;
    frame.type = IpcFrameType::Post;
    frame.kind = static_cast<std::uint16_t>(message.kind);
    frame.wParam = message.wParam;
    frame.lParam = message.lParam;
    if (message.copyData) {
        if (!IpcIsValidUtf8(*message.copyData) || message.copyData->size() > IpcFrame::kMaxPayload) {
            IpcLogWarning("%s not posted: its text is not UTF-8 or too long", IpcKindName(message.kind));
            return false;
        }
        frame.flags = IpcFrame::kFlagCopyData;
        frame.payload = *message.copyData;
    }
    return Enqueue(frame);
}

std::optional<std::int64_t> IpcChannel::Send(const IpcMessage& message, std::chrono::milliseconds timeout) {
    if (m_state == State::Closed) return std::nullopt;
    IpcFrame frame;
    frame.type = IpcFrameType::Send;
    frame.kind = static_cast<std::uint16_t>(message.kind);
    frame.wParam = message.wParam;
    frame.lParam = message.lParam;
    if (message.copyData) {
        if (!IpcIsValidUtf8(*message.copyData) || message.copyData->size() > IpcFrame::kMaxPayload) {
            IpcLogWarning("%s not sent: its text is not UTF-8 or too long", IpcKindName(message.kind));
            return std::nullopt;
        }
        frame.flags = IpcFrame::kFlagCopyData;
        frame.payload = *message.copyData;
    }
    if (++m_nextSeq == 0) ++m_nextSeq;
    const std::uint32_t seq = m_nextSeq;
    frame.seq = seq;
    m_outstanding.insert(seq);
    if (!Enqueue(frame)) {
        m_outstanding.erase(seq);
        return std::nullopt;
    }
    const std::weak_ptr<char> alive = m_life;
    IpcPump::Run([&] { return alive.expired() || m_replies.count(seq) != 0 || m_state == State::Closed; },
                 IpcPump::DeadlineAfter(timeout), -1, IpcPump::Serve::Sends);
    if (alive.expired()) return std::nullopt;
    if (auto it = m_replies.find(seq); it != m_replies.end()) {
        std::int64_t result = it->second;
        m_replies.erase(it);
        return result;
    }
    m_outstanding.erase(seq);
    if (m_state == State::Closed)
        IpcLogWarning("%s to process %d: the connection closed before the answer", IpcKindName(message.kind),
                      m_peer.pid);
    else
        IpcLogWarning("%s to process %d: no answer within %lld ms", IpcKindName(message.kind), m_peer.pid,
                      static_cast<long long>(timeout.count()));
    return std::nullopt;
}

bool IpcChannel::Flush(std::chrono::milliseconds timeout) {
    const std::weak_ptr<char> alive = m_life;
    IpcPump::Run([&] { return alive.expired() || !HasPendingOutput(); }, IpcPump::DeadlineAfter(timeout), -1,
                 IpcPump::Serve::Sends);
    return !alive.expired() && !HasPendingOutput();
}

void IpcChannel::FlushForTeardown() {
    IpcPump::Run([this] { return !HasPendingOutput(); }, IpcPump::DeadlineAfter(kTeardownFlush), -1,
                 IpcPump::Serve::Nothing);
    if (HasPendingOutput())
        IpcLogWarning("%zu bytes for process %d not written: it does not read", PendingOutputBytes(),
                      m_peer.pid);
}

void IpcChannel::Close() {
    if (m_state == State::Closed) return;
    if (HasPendingOutput()) FlushForTeardown();
    MarkClosed("closed by this process");
}

ZebUniqueFd IpcChannel::PeerPidfd() const {
    if (!m_fd) return ZebUniqueFd();
    int pidfd = -1;
    socklen_t length = sizeof pidfd;
    if (::getsockopt(m_fd.Get(), SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) == 0 && pidfd >= 0)
        return ZebUniqueFd(pidfd);
    // Older kernels: open the process by number, then make sure the peer still holds its end of the
    // connection; then the number named the peer when it was opened, not a later process.
    ZebUniqueFd fd = OpenPidfd(m_peer.pid);
    if (!fd) return fd;
    pollfd p{m_fd.Get(), POLLRDHUP, 0};
    if (::poll(&p, 1, 0) != 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return ZebUniqueFd();
    return fd;
}

}  // namespace qz
