/*
 * Carries one connection on a non-blocking Unix stream socket from the Qt event loop. Bytes that
 * arrive pass from readAvailable through the decoder into m_inbox, and processInbox hands each
 * frame to handleFrame: sends are answered on the spot, replies are kept for the waiting send(),
 * and posts go on to m_deliveries, from which posted events take them one by one. Outgoing frames
 * are appended to m_out and written at once as far as the socket takes them, the rest when the
 * write notifier fires. Every end goes through markClosed, which runs no handler itself; the
 * Closed entry joins m_deliveries only once the inbox is empty. Message and closed handlers may
 * destroy the connection, so code that goes on after one checks a QPointer first.
 */
#include "platform/ipc/IpcConnection.h"

#include <poll.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/ipc/IpcLog.h"
#include "platform/ipc/IpcPump.h"
#include "platform/ipc/IpcRuntimeDir.h"
#include "platform/ipc/IpcServer.h"
#include "platform/ipc/IpcUtf8.h"
#include "platform/process/Pidfd.h"

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77  // Linux 6.5; older kernels answer ENOPROTOOPT
#endif

namespace qz {
namespace {

// Registered at run time so that they collide with no other event type of the application. One
// deliver event is posted per entry in m_deliveries, while inbox and wake events have a flag that
// keeps at most one of each pending.
const QEvent::Type kDeliverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kInboxEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// One notifier turn reads at most this much, so one busy peer cannot starve the others.
constexpr std::size_t kReadBudget = 1024 * 1024;

// Starts at 1, so 0 is not handed out as an id; atomic because connections may be made on more
// than one thread.
std::atomic<std::uint64_t> g_nextId{1};

// The two overloads must agree: a post with 100 bytes of text counts kHeaderSize + 100 both as a
// frame in the inbox and as a message waiting for delivery. What is added to m_heldBytes must
// later be taken off with the same value, so the text may not change while an entry is queued.
std::size_t Footprint(const IpcFrame& frame) { return IpcFrame::kHeaderSize + frame.payload.size(); }
std::size_t Footprint(const IpcMessage& message) {
    return IpcFrame::kHeaderSize + (message.copyData ? message.copyData->size() : 0);
}

// What the innermost running handler of this thread was called for.
thread_local bool t_inSend = false;

// Restores the previous value instead of clearing it, because handlers nest: a post's handler
// (false) may call send(), whose wait serves an incoming send (true), and when that returns the
// outer handler must read false again.
class DispatchScope {
public:
    explicit DispatchScope(bool sent) : m_previous(t_inSend) { t_inSend = sent; }
    ~DispatchScope() { t_inSend = m_previous; }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    bool m_previous;
};

// Replies copy the kind number of the send they answer, so a number without a table entry can get
// as far as the log lines here.
const char* KindText(std::uint16_t kind) {
    const IpcKindInfo* info = IpcLookupKind(kind);
    return info ? info->name : "unknown";
}

}  // namespace

bool IpcConnection::InSendMessage() { return t_inSend; }

// A null server marks the side that dialled: it expects no greeting and counts as greeted from the
// start. With a server, the peer's first frame must be Hello.
IpcConnection::IpcConnection(ZebUniqueFd fd, const ucred& peer, IpcServer* server)
    : m_id(g_nextId.fetch_add(1)),
      m_peer(peer),
      m_server(server),
      m_greeted(server == nullptr),
      m_fd(std::move(fd)) {
    m_readNotifier = std::make_unique<QSocketNotifier>(m_fd.Get(), QSocketNotifier::Read);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_fd.Get(), QSocketNotifier::Write);
    // A socket with room in its buffer is writable nearly all the time, so this notifier stays off
    // unless output is waiting; otherwise it would fire without pause.
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] {
        readAvailable();
        processInbox();  // may end with this connection destroyed: nothing may follow
    });
    QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] { writePending(); });
    IpcPump::Add(this);
}

// The flush runs in the pump and so comes before Remove takes the connection out of it. No end is
// reported from here: markClosed is not called, and Qt discards events still posted to a destroyed
// object.
IpcConnection::~IpcConnection() {
    if (m_state != State::Closed && hasPendingOutput()) flushForTeardown();
    IpcPump::Remove(this);
}

// The deadline is looked at only after a failed attempt, so even a wait of zero tries once. When
// nobody claims the endpoint the result is null at once and without a log line, since that is an
// ordinary answer.
std::unique_ptr<IpcConnection> IpcConnection::Connect(const IpcEndpointName& name, IpcPeerRole role,
                                                      std::chrono::milliseconds wait) {
    if (!name.isValid()) {
        qCWarning(lcQzIpc, "cannot connect to %s: not a valid endpoint name", name.describe().c_str());
        return nullptr;
    }
    std::optional<IpcRuntimeDir> dir = IpcRuntimeDir::Open();
    if (!dir) return nullptr;
    const std::optional<sockaddr_un> address = dir->socketAddress(name.socketFileName());
    if (!address) return nullptr;
    const auto deadline = IpcPump::DeadlineAfter(wait);
    ZebUniqueFd fd;
    for (;;) {
        // Each attempt gets a fresh socket, because the state of one whose connect failed is not
        // to be relied on; Reset closes the previous one.
        fd.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd) {
            qCWarning(lcQzIpc, "cannot connect to %s: socket failed: %s", name.describe().c_str(),
                      std::strerror(errno));
            return nullptr;
        }
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) break;
        // Saved before other calls can overwrite errno. A non-blocking connect on a Unix socket
        // completes or fails at once; EAGAIN means that the listener's queue is full, which is
        // worth another try.
        const int err = errno;
        if (err != ENOENT && err != ECONNREFUSED && err != EAGAIN && err != EINTR) {
            qCWarning(lcQzIpc, "cannot connect to %s: %s", name.describe().c_str(), std::strerror(err));
            return nullptr;
        }
        // Refused or missing: either nobody holds the endpoint (a stale socket of a process that has
        // ended), or its owner has claimed it and is about to listen.
        if (!IpcServer::IsClaimed(*dir, name)) return nullptr;
        if (std::chrono::steady_clock::now() >= deadline) {
            qCWarning(lcQzIpc, "%s is held but does not accept connections", name.describe().c_str());
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel supplies these credentials, not the peer. They are compared before the first byte
    // is written, so a process of another user does not even get the greeting.
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        qCWarning(lcQzIpc, "cannot connect to %s: no peer credentials: %s", name.describe().c_str(),
                  std::strerror(errno));
        return nullptr;
    }
    if (peer.uid != ::geteuid()) {
        qCWarning(lcQzIpc, "refused %s: it is held by process %d of user %u", name.describe().c_str(),
                  peer.pid, unsigned(peer.uid));
        return nullptr;
    }
    std::unique_ptr<IpcConnection> connection(new IpcConnection(std::move(fd), peer, nullptr));
    // Must be the first frame in the stream, as the accepting side ends the connection over
    // anything else. If it cannot be queued, the new connection is destroyed on return.
    IpcFrame hello;
    hello.type = IpcFrameType::Hello;
    hello.lParam = static_cast<std::int64_t>(role);
    if (!connection->enqueue(hello)) return nullptr;
    return connection;
}

// The queues and flags have no lock, so a call from another thread is turned away before it reads
// any of them.
bool IpcConnection::onOwnThread(const char* what) const {
    if (QThread::currentThread() == thread()) return true;
    qCCritical(lcQzIpc, "%s on a connection from a thread that does not own it; refused", what);
    return false;
}

// True means that the frame was queued or written, not that the peer has read it. Only unwritten
// bytes count against the cap: with 900 of 1000 bytes in m_out already sent, 100 count. Replies
// pass through here as well and are dropped like other frames when the queue is full.
bool IpcConnection::enqueue(const IpcFrame& frame) {
    if (m_state == State::Closed || !m_fd) return false;
    const std::size_t size = IpcFrame::kHeaderSize + frame.payload.size();
    if (m_out.size() - m_outOffset + size > kMaxQueuedBytes) {
        qCWarning(lcQzIpc, "%s to process %d dropped: %zu bytes already wait for that process",
                  KindText(frame.kind), m_peer.pid, m_out.size() - m_outOffset);
        return false;
    }
    frame.appendTo(m_out);
    return writePending();
}

// Returns true even when bytes remain, because a full socket buffer is no failure; false means
// that the connection is closed. A partial write only moves m_outOffset, so the next call goes on
// in the middle of a frame.
bool IpcConnection::writePending() {
    while (m_fd && hasPendingOutput()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into an EPIPE error; without it SIGPIPE
        // would by default end the process.
        ssize_t n = ::send(m_fd.Get(), m_out.data() + m_outOffset, m_out.size() - m_outOffset,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_outOffset += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        markClosed(n < 0 ? std::strerror(errno) : "the peer takes no more");
        return false;
    }
    if (!m_fd) return false;
    if (!hasPendingOutput()) {
        m_out.clear();
        m_outOffset = 0;
    } else if (m_outOffset >= 1024 * 1024) {
        // Erasing moves all remaining bytes to the front, so it waits until at least 1 MiB has
        // been sent. With 3 MiB queued and 256 KiB written the offset just stays where it is.
        m_out.erase(0, m_outOffset);
        m_outOffset = 0;
    }
    m_writeNotifier->setEnabled(hasPendingOutput());
    return true;
}

// Calls no handler, so the connection still exists on return; the caller must follow with
// processInbox. Bytes left in the socket when the budget is used up make the notifier fire again.
// The budget is checked before each read, so sixteen full reads of 64 KiB reach it exactly, and
// shorter reads can overshoot it by less than one buffer.
void IpcConnection::readAvailable() {
    std::size_t total = 0;
    char buffer[64 * 1024];
    while (m_fd && total < kReadBudget && !holdsTooMuch()) {
        ssize_t n = ::recv(m_fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            m_decoder.feed(buffer, static_cast<std::size_t>(n));
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            markClosed("the peer has closed it");
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) markClosed(std::strerror(errno));
        break;
    }
    IpcFrame frame;
    // Runs even when the loop above met the end of the stream, so whole frames that came just
    // before it still reach the inbox.
    for (;;) {
        IpcFrameDecoder::Status status = m_decoder.next(frame);
        if (status == IpcFrameDecoder::Status::Frame) {
            m_heldBytes += Footprint(frame);
            m_inbox.push_back(std::move(frame));
            // The moved-from frame is replaced so that no field of the last one carries over into
            // the next.
            frame = IpcFrame();
            continue;
        }
        if (status == IpcFrameDecoder::Status::Error) {
            // The frames before the bad one were sound and are still handled.
            qCWarning(lcQzIpc, "process %d sent %s; connection closed", m_peer.pid,
                      IpcFrameDecoder::ErrorText(m_decoder.error()));
            markClosed("protocol error");
        }
        break;
    }
    // Until the event loop delivers some of what is held, the peer waits; the pump leaves it out too.
    if (m_fd && holdsTooMuch()) m_readNotifier->setEnabled(false);
}

// Has to be called wherever m_heldBytes goes down on the way to a handler; a read notifier
// switched off at the cap would otherwise stay off. A closed connection has no descriptor and is
// left alone.
void IpcConnection::resumeReading() {
    if (m_fd && !m_readNotifier->isEnabled() && !holdsTooMuch()) m_readNotifier->setEnabled(true);
}

// Can be entered again from a handler's nested pump. Each frame leaves the queue before it is
// handled, so an inner run neither repeats it nor disturbs the outer one, which simply finds fewer
// frames left.
void IpcConnection::processInbox() {
    QPointer<IpcConnection> self(this);
    // One frame at a time from the front: a handler may wait in a nested pump that goes on with the
    // following frames, and the order must hold all the same.
    while (!m_inbox.empty()) {
        IpcFrame frame = std::move(m_inbox.front());
        m_inbox.pop_front();
        // Taken off before handling, because accept() moves the text out and the frame would then
        // measure too small. A post that passes the checks is counted again by queueDelivery.
        m_heldBytes -= Footprint(frame);
        handleFrame(frame);
        if (!self) return;
    }
    resumeReading();  // sends and dropped frames held room too
    // Reached only with an empty inbox, so the end lines up behind every post read before it.
    // m_closeQueued keeps nested or later runs from queueing it twice.
    if (m_closePending && !m_closeQueued) {
        m_closeQueued = true;
        queueDelivery(Delivery::What::Closed);
    }
}

void IpcConnection::handleFrame(IpcFrame& frame) {
    // Frames read together with the end of the connection are handled like any others, so the
    // greeting is checked here, not by the state of the socket.
    if (!m_greeted) {
        if (frame.type != IpcFrameType::Hello) {
            protocolError("its first frame is no greeting");
            return;
        }
        m_role = static_cast<IpcPeerRole>(frame.lParam);
        // Set at once and not when Ready is delivered, so frames read in the same batch are
        // already handled normally. Posts queue up behind Ready; a send is handled immediately and
        // does not wait for it.
        m_greeted = true;
        queueDelivery(Delivery::What::Ready);
        return;
    }
    switch (frame.type) {
        case IpcFrameType::Hello:
            protocolError("a greeting in the middle of the conversation");
            return;
        case IpcFrameType::Reply:
            // A reply to a send that has given up waiting is dropped here.
            if (m_outstanding.erase(frame.seq) != 0) m_replies[frame.seq] = frame.lParam;
            return;
        case IpcFrameType::Post:
            if (std::optional<IpcMessage> message = accept(frame))
                queueDelivery(Delivery::What::Message, std::move(*message));
            return;
        // A send that fails accept() or finds no handler is still answered, so the sender does not
        // sit out its time-out: one with seq 7 and an unknown kind gets a reply with seq 7, result
        // 0 and no handled flag.
        case IpcFrameType::Send: {
            if (m_state == State::Closed) return;  // the sender has gone; nobody waits for the answer
            std::int64_t result = 0;
            bool handled = false;
            if (std::optional<IpcMessage> message = accept(frame)) {
                MessageHandler handler = m_messageHandler;  // the handler may replace itself
                if (handler) {
                    QPointer<IpcConnection> self(this);
                    {
                        DispatchScope scope(true);
                        result = handler(*this, *message);
                    }
                    // Checked before any member is used again. If the handler closed the
                    // connection without destroying it, enqueue below refuses the reply.
                    if (!self) return;
                    handled = true;
                }
            }
            IpcFrame reply;
            reply.type = IpcFrameType::Reply;
            reply.kind = frame.kind;
            reply.seq = frame.seq;
            reply.lParam = result;
            reply.flags = handled ? IpcFrame::kFlagHandled : 0;
            enqueue(reply);
            return;
        }
    }
}

// On success the text is moved out of the frame, so the frame's payload must not be used
// afterwards. Each refusal drops just this one message and leaves the connection open.
std::optional<IpcMessage> IpcConnection::accept(IpcFrame& frame) {
    const IpcKindInfo* info = IpcLookupKind(frame.kind);
    if (info == nullptr) {
        qCInfo(lcQzIpc, "message of unknown kind %u from process %d ignored", unsigned(frame.kind),
               m_peer.pid);
        return std::nullopt;
    }
    if (!frame.payloadIsUtf8) {
        qCWarning(lcQzIpc, "%s from process %d dropped: its text is not valid UTF-8", info->name, m_peer.pid);
        return std::nullopt;
    }
    // The flag, not the length, says whether there is text: with the flag and an empty payload the
    // message carries an empty string, without it none at all.
    const bool copyData = (frame.flags & IpcFrame::kFlagCopyData) != 0;
    if (!copyData && !frame.payload.empty()) {
        qCWarning(lcQzIpc, "%s from process %d dropped: it carries text but is no copy-data message",
                  info->name, m_peer.pid);
        return std::nullopt;
    }
    if (info->pidField != IpcPidField::None) {
        // Compared in 64 bits, so that no high bits are cut off: for peer 4200 the value
        // 4294971496 (2^32 + 4200) does not match.
        const std::int64_t named = info->pidField == IpcPidField::WParam ? frame.wParam : frame.lParam;
        if (named != static_cast<std::int64_t>(m_peer.pid)) {
            qCWarning(lcQzIpc, "%s from process %d dropped: it names process %lld", info->name, m_peer.pid,
                      static_cast<long long>(named));
            return std::nullopt;
        }
    }
    IpcMessage message;
    message.kind = info->kind;
    message.wParam = frame.wParam;
    // An endpoint number from the other process means nothing here, so the handler gets the id of
    // this connection, through which it can find the sender.
    message.lParam = info->lParamIsEndpoint ? static_cast<std::int64_t>(m_id) : frame.lParam;
    if (copyData) message.copyData = std::move(frame.payload);
    return message;
}

// Exactly one event goes with each entry, and deliverOne takes one entry per event, so other
// events of the application get their turn between deliveries. Ready and Closed carry no text and
// are not counted as held.
void IpcConnection::queueDelivery(Delivery::What what, IpcMessage message) {
    if (what == Delivery::What::Message) m_heldBytes += Footprint(message);
    m_deliveries.push_back(Delivery{what, std::move(message)});
    QCoreApplication::postEvent(this, new QEvent(kDeliverEvent));  // the event queue owns the event
}

// An event loop nested in a handler (a dialog, a menu) may take events posted before the current
// dispatch began for already seen and leave them until that dispatch ends; one freshly posted event
// makes it deliver them. One such event at a time is enough.
void IpcConnection::wakeNestedLoops() {
    if (m_wakeEventPending || m_deliveries.empty()) return;
    m_wakeEventPending = true;
    QCoreApplication::postEvent(this, new QEvent(kWakeEvent));  // the event queue owns the event
}

bool IpcConnection::event(QEvent* event) {
    if (event->type() == kDeliverEvent) {
        deliverOne();
        return true;
    }
    if (event->type() == kWakeEvent) {
        m_wakeEventPending = false;
        return true;
    }
    if (event->type() == kInboxEvent) {
        // Cleared before the work, so that a close during processInbox can ask for another run.
        // Nothing may touch members after processInbox, which may have destroyed this object.
        m_inboxEventPending = false;
        processInbox();
        return true;
    }
    return QObject::event(event);
}

// All bookkeeping is done before the handler runs: the handler may start a nested event loop that
// delivers the following entries, or destroy the connection. The scope is false even when this
// runs inside the handler of a send, so InSendMessage answers for the innermost handler.
void IpcConnection::deliverOne() {
    if (m_deliveries.empty()) return;
    Delivery delivery = std::move(m_deliveries.front());
    m_deliveries.pop_front();
    if (delivery.what == Delivery::What::Message) m_heldBytes -= Footprint(delivery.message);
    resumeReading();
    wakeNestedLoops();
    DispatchScope scope(false);
    switch (delivery.what) {
        case Delivery::What::Message: {
            MessageHandler handler = m_messageHandler;
            if (!handler) {
                qCDebug(lcQzIpc, "%s from process %d has no handler", IpcKindName(delivery.message.kind),
                        m_peer.pid);
                return;
            }
            handler(*this, delivery.message);
            return;
        }
        case Delivery::What::Ready:
            if (m_server) m_server->connectionReady(*this);
            return;
        // The server retires the connection only after the closed handler has seen it, and only if
        // that handler has not destroyed it. A dialled connection has no server and stays with its
        // owner.
        case Delivery::What::Closed: {
            QPointer<IpcConnection> self(this);
            ClosedHandler handler = m_closedHandler;
            if (handler && m_greeted) handler(*this);  // a peer that never greeted was never announced
            if (self && m_server) m_server->retire(this);
            return;
        }
    }
}

// The first reason stands and later calls do nothing, so error paths may call this without looking
// at the state. What was read or queued for delivery stays; unwritten output is thrown away.
void IpcConnection::markClosed(const char* reason) {
    if (m_state == State::Closed) return;
    qCInfo(lcQzIpc, "connection %llu with process %d closed: %s", static_cast<unsigned long long>(m_id),
           m_peer.pid, reason);
    m_state = State::Closed;
    m_closePending = true;
    // Both notifiers go off before the descriptor is closed, because its number can be reused at
    // once and they would then watch a stranger's file.
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_fd.Reset();
    m_out.clear();
    m_outOffset = 0;
    // m_outstanding stays: a reply read together with the end is still in the inbox.
    scheduleInbox();  // reports the end once what was read before it has been handled
}

// Posts already in m_deliveries are still delivered. When called from handleFrame, the loop in
// processInbox finds the inbox empty and queues the end itself; the event asked for by markClosed
// then has nothing left to do.
void IpcConnection::protocolError(const char* what) {
    qCWarning(lcQzIpc, "process %d broke the protocol (%s); connection closed", m_peer.pid, what);
    m_inbox.clear();  // nothing more from a peer that does not keep to the protocol
    markClosed("protocol error");
}

// One pending event is enough, as processInbox works until the inbox is empty.
void IpcConnection::scheduleInbox() {
    if (m_inboxEventPending) return;
    m_inboxEventPending = true;
    QCoreApplication::postEvent(this, new QEvent(kInboxEvent));  // the event queue owns the event
}

bool IpcConnection::post(const IpcMessage& message) {
    if (!onOwnThread("post")) return false;
    IpcFrame frame;
    frame.type = IpcFrameType::Post;
    frame.kind = static_cast<std::uint16_t>(message.kind);
    frame.wParam = message.wParam;
    frame.lParam = message.lParam;
    if (message.copyData) {
        // Checked here because the receiver drops text that is not UTF-8 and ends the whole
        // connection over a frame above the payload cap.
        if (!IpcIsValidUtf8(*message.copyData) || message.copyData->size() > IpcFrame::kMaxPayload) {
            qCWarning(lcQzIpc, "%s not posted: its text is not UTF-8 or too long", IpcKindName(message.kind));
            return false;
        }
        frame.flags = IpcFrame::kFlagCopyData;
        frame.payload = *message.copyData;
    }
    return enqueue(frame);
}

// Sends may nest, so results are kept by number: while send 7 waits, a served handler may start
// send 8; if reply 7 arrives first, it rests in m_replies until control is back with send 7. A
// time-out leaves the connection open.
std::optional<std::int64_t> IpcConnection::send(const IpcMessage& message,
                                                std::chrono::milliseconds timeout) {
    if (!onOwnThread("send")) return std::nullopt;
    if (m_state == State::Closed) return std::nullopt;
    IpcFrame frame;
    frame.type = IpcFrameType::Send;
    frame.kind = static_cast<std::uint16_t>(message.kind);
    frame.wParam = message.wParam;
    frame.lParam = message.lParam;
    if (message.copyData) {
        if (!IpcIsValidUtf8(*message.copyData) || message.copyData->size() > IpcFrame::kMaxPayload) {
            qCWarning(lcQzIpc, "%s not sent: its text is not UTF-8 or too long", IpcKindName(message.kind));
            return std::nullopt;
        }
        frame.flags = IpcFrame::kFlagCopyData;
        frame.payload = *message.copyData;
    }
    // Skips 0 when the counter wraps: 4294967295 is followed by 1.
    if (++m_nextSeq == 0) ++m_nextSeq;
    const std::uint32_t seq = m_nextSeq;
    frame.seq = seq;
    // Registered before the frame can go out, since handleFrame throws away a reply whose number
    // is not in this set.
    m_outstanding.insert(seq);
    if (!enqueue(frame)) {
        m_outstanding.erase(seq);
        return std::nullopt;
    }
    QPointer<IpcConnection> self(this);
    IpcPump::Run([&] { return !self || self->m_replies.count(seq) != 0 || self->m_state == State::Closed; },
                 IpcPump::DeadlineAfter(timeout), -1, IpcPump::Serve::Sends);
    if (!self) return std::nullopt;
    // Looked up before the state is examined, so a result that came in just before the connection
    // closed is still returned.
    if (auto it = m_replies.find(seq); it != m_replies.end()) {
        std::int64_t result = it->second;
        m_replies.erase(it);
        return result;
    }
    // From here on a late answer to this number is dropped instead of staying in m_replies for
    // good.
    m_outstanding.erase(seq);
    if (m_state == State::Closed)
        qCWarning(lcQzIpc, "%s to process %d: the connection closed before the answer",
                  IpcKindName(message.kind), m_peer.pid);
    else
        qCWarning(lcQzIpc, "%s to process %d: no answer within %lld ms", IpcKindName(message.kind),
                  m_peer.pid, static_cast<long long>(timeout.count()));
    return std::nullopt;
}

// Incoming sends are served during the wait, so a handler may destroy the connection; the result
// is then false. True says that the queue is empty, not that the peer received it all, because
// markClosed empties the queue too.
bool IpcConnection::flush(std::chrono::milliseconds timeout) {
    if (!onOwnThread("flush")) return false;
    QPointer<IpcConnection> self(this);
    IpcPump::Run([&] { return !self || !self->hasPendingOutput(); }, IpcPump::DeadlineAfter(timeout), -1,
                 IpcPump::Serve::Sends);
    return self && !hasPendingOutput();
}

// Captures this without a QPointer because no handler runs during this wait, which also makes it
// usable from the destructor. A write error ends the wait early, as markClosed clears the output.
void IpcConnection::flushForTeardown() {
    IpcPump::Run([this] { return !hasPendingOutput(); }, IpcPump::DeadlineAfter(kTeardownFlush), -1,
                 IpcPump::Serve::Nothing);
    if (hasPendingOutput())
        qCWarning(lcQzIpc, "%zu bytes for process %d not written: it does not read",
                  m_out.size() - m_outOffset, m_peer.pid);
}

// The closed handler does not run inside this call; it follows from the event loop. If the flush
// itself hits a write error, the connection is already closed with that reason and markClosed does
// nothing more.
void IpcConnection::close() {
    if (!onOwnThread("close") || m_state == State::Closed) return;
    if (hasPendingOutput()) flushForTeardown();
    markClosed("closed by this process");
}

ZebUniqueFd IpcConnection::peerPidfd() const {
    if (!m_fd) return ZebUniqueFd();
    int pidfd = -1;
    socklen_t length = sizeof pidfd;
    if (::getsockopt(m_fd.Get(), SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) == 0 && pidfd >= 0)
        return ZebUniqueFd(pidfd);
    // Older kernels: open the process by number, then make sure the peer still holds its end of the
    // connection; then the number named the peer when it was opened, not a later process.
    ZebUniqueFd fd = OpenPidfd(m_peer.pid);
    if (!fd) return fd;
    // The order matters: if the check came first, the peer could end and its number go to a new
    // process before the open. A time-out of zero only looks, and POLLRDHUP has to be asked for,
    // while POLLHUP and POLLERR are reported anyway.
    pollfd p{m_fd.Get(), POLLRDHUP, 0};
    if (::poll(&p, 1, 0) != 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return ZebUniqueFd();
    return fd;
}

}  // namespace qz
