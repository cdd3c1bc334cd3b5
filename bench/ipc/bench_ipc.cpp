// A send's round trip with a 100-byte text, and posts per second, between this process (the
// manager's side) and a child process, each beside its limit: a bare Unix-domain socket carrying
// 100-byte messages between the same two kinds of process, with no framing, checks or event loop.
// The executable is its own peer: started again with --ipc-peer or --bare-peer <socket>.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ipcqt/IpcConnection.h"
#include "platform/ipcqt/IpcServer.h"
#include "platform/process/SelfExecutable.h"
#include "platform/processqt/ChildProcess.h"

using namespace qz;
using namespace std::chrono_literals;

namespace {

// Times 100-byte messages to two child processes, one reached through the IPC classes and one
// through a plain stream socket. main has Peers start both children before the benchmarks run and
// stop them afterwards; the benchmarks reach the connections through g_peers. The round trips wait
// for an answer to each message, while the bursts send 1000 messages and wait once, for a reply
// that shows that the whole burst was read. For the IPC burst this wait runs a Qt event loop,
// since the reply arrives in a message handler.
constexpr std::size_t kSize = 100;
constexpr int kBurst = 1000;
// The manager's side claims this name and the child connects to the same one, so both must use
// this constant.
const IpcEndpointName kEndpoint{"QZSystemTrayClass", "QuillomaticsSystemTray"};

IpcMessage Message(IpcKind kind, std::int64_t w = 0) {
    IpcMessage m;
    m.kind = kind;
    m.wParam = w;
    return m;
}

IpcMessage Text100(IpcKind kind) {
    IpcMessage m = Message(kind);
    m.copyData = std::string(kSize, 'q');
    return m;
}

// A stream socket keeps no message boundaries, so one recv may bring only part of a message and
// the loop goes on until size bytes are in. A closed connection (0) and an error (-1) both give
// false, possibly with the buffer partly filled.
bool ReadAll(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::recv(fd, buffer + done, size - done, 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A short write counts as a failure. MSG_NOSIGNAL turns a vanished peer into an error result
// instead of a SIGPIPE that would end the process.
bool WriteAll(int fd, const char* buffer, std::size_t size) {
    return ::send(fd, buffer, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

// --- the peers ---

// Message 'P': answer with 100 bytes. 'B': count. 'E': answer one byte once the burst is in.
int BarePeer(const char* path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path always ends with a zero byte.
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    char buffer[kSize];
    // The loop ends when the other side closes its socket, which is how Stop ends this process.
    while (ReadAll(fd, buffer, kSize)) {
        if (buffer[0] == 'P' && !WriteAll(fd, buffer, kSize)) break;
        // The stream keeps its order, so by the time 'E' is read all the 'B' messages sent before
        // it have been read too.
        if (buffer[0] == 'E' && !WriteAll(fd, buffer, 1)) break;
    }
    return 0;
}

// Send TellWidget: answers the text's length. Post TellWidget: counted. Post ShowWidget: posts
// Lumivane back with the count since the last ShowWidget. Post Quit: exits.
int IpcPeer(QCoreApplication& app) {
    auto c = IpcConnection::Connect(kEndpoint, IpcPeerRole::Child);
    if (!c) return 1;
    std::int64_t count = 0;
    // Ends the process when the connection goes, so the child does not outlive the benchmark even
    // without a Quit message.
    c->SetClosedHandler([&](IpcConnection&) { app.exit(0); });
    c->SetMessageHandler([&](IpcConnection& from, const IpcMessage& m) -> std::int64_t {
        if (m.kind == IpcKind::TellWidget) {
            // The same kind of message serves both measurements: a send gets the text's length,
            // 100, as its answer, while a post has no one waiting and is just counted.
            if (IpcConnection::InSendMessage()) return static_cast<std::int64_t>(m.copyData->size());
            ++count;
        } else if (m.kind == IpcKind::ShowWidget) {
            from.Post(Message(IpcKind::Lumivane, count));
            // The count starts afresh for each burst; otherwise the second burst would report 1998
            // instead of 999.
            count = 0;
        } else if (m.kind == IpcKind::Quit) {
            app.exit(0);
        }
        return 0;
    });
    // This first message tells the other side which connection belongs to the child. It goes out
    // once both handlers are in place.
    c->Post(Message(IpcKind::WidgetRunning, ::getpid()));
    return app.exec();
}

// --- this side ---

struct Peers {
    std::string folder;
    std::unique_ptr<IpcServer> server;
    // Points to the connection that delivered WidgetRunning; it is not owned here and stays null
    // until that message arrives.
    IpcConnection* child = nullptr;
    std::unique_ptr<ChildProcess> ipcPeer;
    int bareListener = -1;
    int bare = -1;
    std::unique_ptr<ChildProcess> barePeer;
    // -1 stands for no reply yet, a value that no count can take.
    std::int64_t acknowledged = -1;

    // Sets up the IPC pair, then the bare pair, and gives up at the first failure. Whatever was
    // made by then stays in the members for Stop to release.
    bool Start() {
        IpcServer::Claim claim = IpcServer::ClaimEndpoint(kEndpoint);
        if (claim.status != IpcServer::ClaimStatus::Claimed) return false;
        server = std::move(claim.server);
        // The handler is installed before the child is started, so its first message cannot be
        // missed.
        server->SetMessageHandler([this](IpcConnection& from, const IpcMessage& m) -> std::int64_t {
            if (m.kind == IpcKind::WidgetRunning) child = &from;
            if (m.kind == IpcKind::Lumivane) acknowledged = m.wParam;
            return 0;
        });
        ipcPeer = ChildProcess::Spawn(SelfExecutablePath(), {"--ipc-peer"});
        if (!ipcPeer || !SpinUntil([this] { return child != nullptr; })) return false;

        const std::string path = folder + "/bare.sock";
        bareListener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // The socket has to be listening before the peer starts, because the peer tries to connect
        // just once.
        if (::bind(bareListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(bareListener, 1) != 0)
            return false;
        barePeer = ChildProcess::Spawn(SelfExecutablePath(), {"--bare-peer", path});
        if (!barePeer) return false;
        // Blocks until the bare peer has connected.
        bare = ::accept4(bareListener, nullptr, nullptr, SOCK_CLOEXEC);
        return bare >= 0;
    }

    // Copes with a half-finished Start, since each member is checked before use. Both children are
    // told to end, one by message and one by closing its socket, before the waits of up to two
    // seconds each. The server goes last because child is used up to then.
    void Stop() {
        if (child) child->Post(Message(IpcKind::Quit));
        if (bare >= 0) ::close(bare);
        if (bareListener >= 0) ::close(bareListener);
        if (ipcPeer) ipcPeer->WaitForExit(2s);
        if (barePeer) barePeer->WaitForExit(2s);
        server.reset();
    }

    // Runs an event loop until the condition holds or ten seconds have passed. The condition is
    // tested once more at the end, so a timeout gives false unless it has come true in the
    // meantime.
    template <typename F>
    bool SpinUntil(F condition) {
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (condition()) loop.quit();
        });
        // An interval of zero tests the condition on each pass of the loop, between the handling
        // of other events.
        tick.start(0);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return condition();
    }
};

Peers* g_peers = nullptr;

void BM_BareSocketRoundTrip100(benchmark::State& state) {
    char buffer[kSize];
    std::memset(buffer, 'P', kSize);
    for (auto _ : state) {
        // The answer is the message itself, so the buffer is full of 'P' again and needs no
        // refilling.
        if (!WriteAll(g_peers->bare, buffer, kSize) || !ReadAll(g_peers->bare, buffer, kSize)) {
            state.SkipWithError("the bare peer has gone");
            break;
        }
    }
}

void BM_IpcSendRoundTrip100(benchmark::State& state) {
    const IpcMessage message = Text100(IpcKind::TellWidget);
    for (auto _ : state) {
        std::optional<std::int64_t> r = g_peers->child->Send(message);
        // An empty optional equals no number, so a failed send and a wrong length end up in the
        // same branch.
        if (r != static_cast<std::int64_t>(kSize)) {
            state.SkipWithError("no answer from the peer");
            break;
        }
    }
}

void BM_BareSocketPosts100(benchmark::State& state) {
    char buffer[kSize];
    for (auto _ : state) {
        // Refilled in each iteration, because the previous one left an 'E' in the first byte.
        std::memset(buffer, 'B', kSize);
        // The results of these writes are not looked at; a broken connection shows when the answer
        // is read below.
        for (int i = 0; i < kBurst - 1; ++i) WriteAll(g_peers->bare, buffer, kSize);
        buffer[0] = 'E';
        WriteAll(g_peers->bare, buffer, kSize);
        if (!ReadAll(g_peers->bare, buffer, 1)) {
            state.SkipWithError("the bare peer has gone");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

void BM_IpcPosts100(benchmark::State& state) {
    const IpcMessage message = Text100(IpcKind::TellWidget);
    for (auto _ : state) {
        // kBurst posts, the last one asking for the count: it comes back once all of them were handled.
        g_peers->acknowledged = -1;
        for (int i = 0; i < kBurst - 1; ++i) g_peers->child->Post(message);
        g_peers->child->Post(Message(IpcKind::ShowWidget));
        // ShowWidget itself is not counted, so a complete burst is acknowledged with 999. Without
        // the reset to -1 above, the 999 of the previous iteration would end the wait at once.
        if (!g_peers->SpinUntil([] { return g_peers->acknowledged == kBurst - 1; })) {
            state.SkipWithError("the peer did not acknowledge the burst");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

BENCHMARK(BM_BareSocketRoundTrip100);
BENCHMARK(BM_IpcSendRoundTrip100);
BENCHMARK(BM_BareSocketPosts100);
BENCHMARK(BM_IpcPosts100);

}  // namespace

int main(int argc, char** argv) {
    // The peer modes come first, so a child neither makes a folder nor runs benchmarks. The bare
    // peer does without Qt altogether.
    if (argc >= 3 && std::strcmp(argv[1], "--bare-peer") == 0) return BarePeer(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "--ipc-peer") == 0) {
        QCoreApplication app(argc, argv);
        return IpcPeer(app);
    }
    // A private runtime folder, so the benchmark never meets a real manager's endpoint.
    std::string folder = (std::filesystem::temp_directory_path() / "qzbench-ipc-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return 1;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int rc = 0;
    {
        // The inner block destroys the peers while the application object still exists and before
        // the folder with their sockets is removed.
        Peers peers;
        peers.folder = folder;
        g_peers = &peers;
        if (!peers.Start()) {
            std::fprintf(stderr, "cannot start the peers\n");
            rc = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        // Runs after a failed Start as well, to end any child that was already started.
        peers.Stop();
        g_peers = nullptr;
    }
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return rc;
}
