// The other side of the multi-process tests: one small program whose first argument picks what it
// does. The message kinds are only labels here; what each one means to this program is listed at
// its mode. Exit codes: 0 as expected, 1 setup failed, 2 an expectation of the peer itself failed,
// other values as named by the mode.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/IpcFrame.h"
#include "platform/ipcqt/IpcConnection.h"
#include "platform/ipcqt/IpcServer.h"
#include "platform/processqt/ProcessWatch.h"
#include "platform/processqt/SessionEndSignals.h"
#include "tests/ipc/IpcTestNames.h"

using namespace qz;
using namespace std::chrono_literals;

namespace {

void Touch(const std::string& path) { std::ofstream(path) << "1"; }

IpcMessage Msg(IpcKind kind, std::int64_t w = 0, std::int64_t l = 0) {
    IpcMessage m;
    m.kind = kind;
    m.wParam = w;
    m.lParam = l;
    return m;
}

IpcMessage Text(IpcKind kind, std::string text, std::int64_t w = 0) {
    IpcMessage m = Msg(kind, w);
    m.copyData = std::move(text);
    return m;
}

// post-burst <count> <size> <marker>: posts <count> TellWidget texts of <size> bytes (wParam: the
// index) without anyone reading yet, touches <marker>, and returns from main at once: the
// connection's teardown must write everything out.
int PostBurst(int count, std::size_t size, const std::string& marker) {
    auto c = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    if (!c) return 1;
    for (int i = 0; i < count; ++i)
        if (!c->Post(Text(IpcKind::TellWidget, qztest::BurstText(i, size), i))) return 2;
    Touch(marker);
    return 0;
}

// serve: a child that announces itself with WidgetRunning and answers:
//   send ShowWidget(w, l)      -> w * 1000 + l
//   send TellWidget(text)      -> posts the text back, answers its length in bytes
//   send Lumivane(ms)          -> sleeps that long without reading, answers 7
//   send ShowPreferences       -> sends LumivaneQuery back to the manager, answers its result + 1
//   post ShowPreferences       -> sends LumivaneQuery to the manager, exits with its result
//   send OpenWidget            -> dies at once (exit code 3)
//   post ShowWidget            -> posts Lumivane, waits 50 ms, sends LumivaneQuery to the manager;
//                                 then posts TellWidget(w: that result, l: 1 when a send from the
//                                 manager was served while its own send waited)
//   send ShowBalloon           -> answers 5
//   post Quit                  -> exits 0; the end of the manager's connection exits 4
int Serve(QCoreApplication& app) {
    auto c = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    if (!c) return 1;
    bool inOwnSend = false;
    bool servedDuringOwnSend = false;
    c->SetClosedHandler([&](IpcConnection&) { app.exit(4); });
    c->SetMessageHandler([&](IpcConnection& from, const IpcMessage& m) -> std::int64_t {
        const bool sent = IpcConnection::InSendMessage();
        switch (m.kind) {
            case IpcKind::Quit:
                app.exit(0);
                return 0;
            case IpcKind::ShowWidget:
                if (sent) return m.wParam * 1000 + m.lParam;
                from.Post(Msg(IpcKind::Lumivane));
                std::this_thread::sleep_for(50ms);
                inOwnSend = true;
                {
                    auto r = from.Send(Msg(IpcKind::LumivaneQuery));
                    inOwnSend = false;
                    from.Post(Msg(IpcKind::TellWidget, r.value_or(-1), servedDuringOwnSend ? 1 : 0));
                }
                return 0;
            case IpcKind::TellWidget:
                if (m.copyData) from.Post(Text(IpcKind::TellWidget, *m.copyData));
                return m.copyData ? static_cast<std::int64_t>(m.copyData->size()) : -1;
            case IpcKind::Lumivane:
                std::this_thread::sleep_for(std::chrono::milliseconds(m.wParam));
                return 7;
            case IpcKind::ShowPreferences: {
                auto r = from.Send(Msg(IpcKind::LumivaneQuery));
                if (!sent) std::_Exit(r ? static_cast<int>(*r) : 100);
                return r ? *r + 1 : -1;
            }
            case IpcKind::OpenWidget:
                std::_Exit(3);
            case IpcKind::ShowBalloon:
                if (inOwnSend && sent) servedDuringOwnSend = true;
                return 5;
            default:
                return -2;
        }
    });
    if (!c->Post(Msg(IpcKind::WidgetRunning, ::getpid(), 0))) return 1;
    return app.exec();
}

// forge: messages that name processes other than this one, then one genuine WidgetClosing.
int Forge() {
    auto c = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    if (!c) return 1;
    const pid_t me = ::getpid();
    c->Post(Msg(IpcKind::WidgetRunning, ::getppid(), 0));
    c->Post(Msg(IpcKind::WidgetClosing, 0, me + 1));
    c->Post(Msg(IpcKind::ReloadWidget, 0, ::getppid()));
    c->Post(Msg(IpcKind::WidgetClosing, 0, me));
    return 0;
}

// A socket connected by hand to the endpoint at `path`, to write what our own layer never would.
int RawConnect(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// True when the other side closes the connection within five seconds.
bool ClosedByPeer(int fd) {
    char buffer[256];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return false;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        if (n < 0) return false;
    }
}

std::string Frame(IpcFrameType type, std::uint16_t kind, std::string payload = {}, std::uint8_t flags = 0,
                  std::int64_t lParam = 0) {
    IpcFrame f;
    f.type = type;
    f.kind = kind;
    f.flags = flags;
    f.lParam = lParam;
    f.payload = std::move(payload);
    std::string out;
    f.AppendTo(out);
    return out;
}

// raw <checks|no-hello|foreign> <socket path>: frames our layer would never write; exits 0 once the
// manager has closed the connection (5 when this process cannot reach the endpoint at all).
int Raw(const std::string& what, const std::string& path) {
    if (what == "foreign") {
        // Leave this user (needs root): a peer of another user must be turned away.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return 1;
    }
    int fd = RawConnect(path);
    if (fd < 0) return 5;
    const auto tell = static_cast<std::uint16_t>(IpcKind::TellWidget);
    const std::string hello =
        Frame(IpcFrameType::Hello, 0, {}, 0, static_cast<std::int64_t>(IpcPeerRole::Child));
    std::string bytes;
    if (what == "checks") {
        bytes = hello;
        bytes += Frame(IpcFrameType::Post, tell, "\xff\xfe bad", IpcFrame::kFlagCopyData);
        bytes += Frame(IpcFrameType::Post, 999);
        bytes += Frame(IpcFrameType::Post, static_cast<std::uint16_t>(IpcKind::ShowWidget),
                       "text without copy-data");
        bytes += Frame(IpcFrameType::Post, tell, "ok", IpcFrame::kFlagCopyData);
        // A header that announces more than the cap; nothing after it may be read.
        std::string big = Frame(IpcFrameType::Post, tell);
        const std::uint32_t length = IpcFrame::kMaxPayload + 1;
        for (int i = 0; i < 4; ++i) big[32 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        bytes += big;
        bytes += Frame(IpcFrameType::Post, tell, "after the cap", IpcFrame::kFlagCopyData);
    } else if (what == "no-hello") {
        bytes = Frame(IpcFrameType::Post, tell, "before greeting", IpcFrame::kFlagCopyData) + hello;
    } else {
        bytes = hello + Frame(IpcFrameType::Post, tell, "foreign", IpcFrame::kFlagCopyData);
    }
    if (!WriteAll(fd, bytes)) return ClosedByPeer(fd) ? 0 : 2;
    int rc = ClosedByPeer(fd) ? 0 : 2;
    ::close(fd);
    return rc;
}

// flood <socket path>: greets, then writes posts of 1 MiB of text as fast as the manager takes them.
// Exits with the number of posts written whole once the manager has taken nothing for a second
// (so it is below 200), or 200 when it has taken 200 of them (5: the endpoint cannot be reached).
int Flood(const std::string& path) {
    constexpr int kMost = 200;
    int fd = RawConnect(path);
    if (fd < 0) return 5;
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) return 1;
    const std::string post = Frame(IpcFrameType::Post, static_cast<std::uint16_t>(IpcKind::TellWidget),
                                   std::string(1 << 20, 'a'), IpcFrame::kFlagCopyData);
    std::string bytes =
        Frame(IpcFrameType::Hello, 0, {}, 0, static_cast<std::int64_t>(IpcPeerRole::Child)) + post;
    int whole = -1;  // the greeting goes first
    std::size_t offset = 0;
    while (whole < kMost) {
        ssize_t n = ::send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (n > 0) {
            offset += static_cast<std::size_t>(n);
            if (offset < bytes.size()) continue;
            whole += whole < 0 ? 2 : 1;  // the first buffer holds the greeting and one post
            bytes = post;
            offset = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return 1;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) == 0) break;  // the manager has stopped reading
    }
    ::close(fd);
    return whole < 0 ? 0 : whole;
}

// tiny-flood <socket path> <count file>: greets, then writes posts without text (36 bytes each, the
// smallest a post can be) as fast as the manager takes them, until the manager has taken nothing for
// a second or 16 Mi posts have gone; writes the number of posts written whole to <count file>
// (exit 5: the endpoint cannot be reached).
int TinyFlood(const std::string& path, const std::string& countFile) {
    constexpr std::size_t kMost = std::size_t(16) << 20;
    int fd = RawConnect(path);
    if (fd < 0) return 5;
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) return 1;
    const std::string post = Frame(IpcFrameType::Post, static_cast<std::uint16_t>(IpcKind::TellWidget));
    constexpr std::size_t kPerBatch = 2048;
    std::string batch;
    for (std::size_t i = 0; i < kPerBatch; ++i) batch += post;
    std::string bytes = Frame(IpcFrameType::Hello, 0, {}, 0, static_cast<std::int64_t>(IpcPeerRole::Child));
    std::size_t sent = 0;  // bytes of posts written, the greeting not counted
    std::size_t offset = 0;
    bool greeted = false;
    while (sent < kMost * post.size()) {
        ssize_t n = ::send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (n > 0) {
            offset += static_cast<std::size_t>(n);
            if (greeted) sent += static_cast<std::size_t>(n);
            if (offset < bytes.size()) continue;
            greeted = true;
            bytes = batch;
            offset = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return 1;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) == 0) break;  // the manager has stopped reading
    }
    ::close(fd);
    std::ofstream(countFile) << sent / post.size();
    return 0;
}

// race <start: CLOCK_REALTIME ns> <contenders>: from the same instant, each contender looks for a
// manager and, finding none, claims the endpoint. The winner serves until it has been handed the path
// of every other contender and exits 10 + their number; a loser hands its path over and exits 0.
int Race(QCoreApplication& app, long long startNs, int contenders) {
    timespec ts{static_cast<time_t>(startNs / 1000000000), static_cast<long>(startNs % 1000000000)};
    ::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &ts, nullptr);
    auto handOver = [](IpcConnection& c) {
        auto r = c.Send(Text(IpcKind::OpenWidget, "/widgets/" + std::to_string(::getpid()) + ".widget"));
        return r && *r == 1 ? 0 : 2;
    };
    if (auto c = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::SecondInstance)) return handOver(*c);
    IpcServer::Claim claim = IpcServer::ClaimEndpoint(qztest::kEndpoint);
    if (claim.status == IpcServer::ClaimStatus::HeldByAnother) {
        auto c = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::SecondInstance);
        return c ? handOver(*c) : 2;
    }
    if (claim.status != IpcServer::ClaimStatus::Claimed) return 1;
    int received = 0;
    claim.server->SetMessageHandler([&](IpcConnection&, const IpcMessage& m) -> std::int64_t {
        if (m.kind != IpcKind::OpenWidget || !m.copyData) return 0;
        if (++received == contenders - 1) QTimer::singleShot(0, &app, [&] { app.exit(10 + received); });
        return 1;
    });
    QTimer::singleShot(10000, &app, [&] { app.exit(10 + received); });
    return app.exec();
}

// manager <marker>: holds the endpoint until it is killed.
int Manager(QCoreApplication& app, const std::string& marker) {
    IpcServer::Claim claim = IpcServer::ClaimEndpoint(qztest::kEndpoint);
    if (claim.status != IpcServer::ClaimStatus::Claimed) return 1;
    Touch(marker);
    return app.exec();
}

// watch <marker>: a child that watches the manager's process through the pidfd of its connection's
// peer and exits 0 when it ends; the end of the connection alone does not end it.
int Watch(QCoreApplication& app, const std::string& marker) {
    auto c = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child, 5s);
    if (!c) return 1;
    c->SetClosedHandler([](IpcConnection&) {});
    ProcessWatch watch(c->PeerPidfd(), [&] { app.exit(0); });
    Touch(marker);
    return app.exec();
}

// session: turns SIGTERM and SIGHUP into a post of Lumivane(w: the signal) and a normal exit 0; posts
// ShowWidget once it is ready for them.
int Session(QCoreApplication& app) {
    auto c = IpcConnection::Connect(qztest::kEndpoint, IpcPeerRole::Child);
    if (!c) return 1;
    SessionEndSignals sessionEnd([&](int signal) {
        c->Post(Msg(IpcKind::Lumivane, signal));
        app.exit(0);
    });
    if (!sessionEnd.IsActive() || !c->Post(Msg(IpcKind::ShowWidget))) return 1;
    return app.exec();
}

// args <file> <arguments...>: writes each argument, the activation token (or "<unset>") and the
// number of open descriptors above 2 to <file>, NUL-separated.
int Args(int argc, char** argv) {
    int extra = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) > 2 && std::atoi(e->d_name) != ::dirfd(d))
                ++extra;
        ::closedir(d);
    }
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 3; i < argc; ++i) out << argv[i] << '\0';
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    out << (token ? token : "<unset>") << '\0';
    out << extra << '\0';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string mode = argv[1];
    if (mode == "args" && argc >= 3) return Args(argc, argv);
    if (mode == "exit" && argc >= 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
        return std::atoi(argv[2]);
    }
    if (mode == "sleep") {
        for (;;) ::pause();
    }
    QCoreApplication app(argc, argv);
    if (mode == "post-burst" && argc >= 5)
        return PostBurst(std::atoi(argv[2]), std::strtoul(argv[3], nullptr, 10), argv[4]);
    if (mode == "serve") return Serve(app);
    if (mode == "forge") return Forge();
    if (mode == "raw" && argc >= 4) return Raw(argv[2], argv[3]);
    if (mode == "flood" && argc >= 3) return Flood(argv[2]);
    if (mode == "tiny-flood" && argc >= 4) return TinyFlood(argv[2], argv[3]);
    if (mode == "race" && argc >= 4) return Race(app, std::atoll(argv[2]), std::atoi(argv[3]));
    if (mode == "manager" && argc >= 3) return Manager(app, argv[2]);
    if (mode == "watch" && argc >= 3) return Watch(app, argv[2]);
    if (mode == "session") return Session(app);
    return 1;
}
