// Whole processes, the engine beside Conky running a comparable 1 Hz clock, in one run on the X
// display of the environment (bench/shell/run-process-bench.sh gives it a private Xvfb with a
// compositor). Four figures, medians where there are repetitions:
//   1. opening the sample clock while the manager runs: from the request on the manager's endpoint
//      to the first picture of the child's window on the X server (its first DAMAGE report);
//      Conky: from its start to its window's first picture;
//   2. the same from a cold start of the executable with no manager running;
//   3. the marginal proportional set size per widget with ten widgets running (smaps_rollup: all
//      engine processes less the manager alone, over ten), against ten Conky processes;
//   4. the CPU time of one clock over a while (60 s by default), against Conky's.
//
//     bench_processes <Quillomatics> <Clock.widget> <conky> <conky.conf> [runs] [cpu seconds]
//
// The engine runs in a private profile (XDG folders below a temporary folder) whose stored version
// is the running one, so no first-run or upgrade widget interferes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ZebRegistry.h"
#include "platform/ipc/IpcChannel.h"
#include "platform/ipc/IpcListener.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --- processes

pid_t Start(const std::vector<std::string>& argv, const char* logFile = "/dev/null") {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile, O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, logFile, O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool Alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// Ends a process of ours (SIGTERM, then SIGKILL after the time-out) and reaps it.
void Stop(pid_t pid, std::chrono::milliseconds grace = std::chrono::milliseconds(5000)) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + grace;
    while (Clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::usleep(2000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Waits for a process that is not ours (a manager's child) to end.
void WaitGone(pid_t pid, std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
    const auto deadline = Clock::now() + timeout;
    while (Alive(pid) && Clock::now() < deadline) {
        ::waitpid(-1, nullptr, WNOHANG);  // reaps what is ours meanwhile
        ::usleep(2000);
    }
}

long PssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
    return 0;
}

// User and system CPU time of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) {
            stime = std::stoul(field);
            break;
        }
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// Time on the processor of all threads of a process, in seconds, from the scheduler's own count
// (nanoseconds; /proc/<pid>/stat counts in ticks of 10 ms, coarse beside 30 ms a minute). Threads
// that ended meanwhile are not counted.
double RunSeconds(pid_t pid) {
    std::error_code error;
    double total = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns) total += double(ns) / 1e9;
    }
    return total;
}

// --- the X server: the first picture of a new top-level window with a given title

class Screen {
public:
    Screen() {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c)) {
            std::fprintf(stderr, "no X display\n");
            std::exit(1);
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_c, &xcb_damage_id);
        if (damage == nullptr || !damage->present) {
            std::fprintf(stderr, "the X server has no DAMAGE extension\n");
            std::exit(1);
        }
        m_damageEvent = damage->first_event;
        free(xcb_damage_query_version_reply(m_c, xcb_damage_query_version(m_c, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_netWmName = Atom("_NET_WM_NAME");
        m_netWmPid = Atom("_NET_WM_PID");
        xcb_flush(m_c);
    }
    ~Screen() { xcb_disconnect(m_c); }

    struct Shown {
        xcb_window_t window = 0;
        Clock::time_point at;
        pid_t pid = -1;
    };

    // Forgets what was reported so far; then starts watching.
    void Reset() {
        Pump(std::chrono::milliseconds(0));
        m_shown.clear();
    }

    // Waits for the first picture of a window whose title begins with the prefix (one not
    // reported before).
    std::optional<Shown> WaitForFirstPicture(const std::string& prefix, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            for (auto it = m_shown.begin(); it != m_shown.end(); ++it)
                if (!it->second.taken && it->second.title.rfind(prefix, 0) == 0) {
                    it->second.taken = true;
                    return Shown{it->first, it->second.at, it->second.pid};
                }
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) return std::nullopt;
            Pump(std::chrono::duration_cast<std::chrono::milliseconds>(left));
        }
    }

private:
    struct Record {
        std::string title;
        Clock::time_point at;
        pid_t pid = -1;
        bool taken = false;
    };

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    std::string Title(xcb_window_t window) {
        for (xcb_atom_t property : {m_netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
            std::string title;
            if (reply != nullptr)
                title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                             static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            free(reply);
            if (!title.empty()) return title;
        }
        return std::string();
    }

    pid_t Pid(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, m_netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (reply != nullptr && xcb_get_property_value_length(reply) == 4)
            pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        free(reply);
        return pid;
    }

    void Pump(std::chrono::milliseconds timeout) {
        pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
        bool first = true;
        for (;;) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_c);
            if (event == nullptr) {
                if (!first) return;
                first = false;
                if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return;
                continue;
            }
            const auto now = Clock::now();
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (created->parent == m_root) {
                    const xcb_damage_damage_t damage = xcb_generate_id(m_c);
                    xcb_damage_create(m_c, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    m_damages[created->window] = damage;
                    xcb_flush(m_c);
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                m_damages.erase(destroyed->window);
                m_shown.erase(destroyed->window);
            } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
                auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (m_damages.count(notify->drawable) && !m_shown.count(notify->drawable)) {
                    Record record;
                    record.at = now;
                    record.title = Title(notify->drawable);
                    record.pid = Pid(notify->drawable);
                    m_shown[notify->drawable] = record;
                }
                // Later pictures of the window are of no interest.
                xcb_damage_subtract(m_c, notify->damage, XCB_NONE, XCB_NONE);
                xcb_flush(m_c);
            }
            free(event);
        }
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_netWmPid = XCB_ATOM_NONE;
    std::map<xcb_window_t, xcb_damage_damage_t> m_damages;
    std::map<xcb_window_t, Record> m_shown;
};

// --- the engine

// Asks the running manager to open a widget, as a second start does.
bool RequestOpen(const std::string& path) {
    qz::IpcEndpointName name{"QZSystemTrayClass", "QuillomaticsSystemTray"};
    std::optional<qz::IpcPeerSocket> socket = qz::IpcChannel::Dial(name, std::chrono::milliseconds(2000));
    if (!socket) return false;
    struct NoLoop final : qz::IpcChannel::Host {
        void WatchRead(bool) override {}
        void WatchWrite(bool) override {}
        void CallInbox() override {}
        void CallDelivery() override {}
        void CallWake() override {}
        std::optional<std::int64_t> Handle(const qz::IpcMessage&) override { return std::nullopt; }
        void Ready() override {}
        void Ended(bool) override {}
    } host;
    qz::IpcChannel channel(std::move(*socket), false, host);
    qz::IpcMessage message;
    message.kind = qz::IpcKind::OpenWidget;
    message.copyData = path;
    const bool sent = channel.Greet(qz::IpcPeerRole::SecondInstance) &&
                      channel.Send(message, std::chrono::milliseconds(30000)).has_value();
    channel.Shutdown();
    return sent;
}

bool ManagerReady() { return qz::IpcListener::IsClaimed({"QZSystemTrayClass", "QuillomaticsSystemTray"}); }

bool WaitUntil(bool (*condition)(), std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        ::usleep(2000);
    }
    return true;
}

void ResetProfile() {
    ZebRegWriteString(QZString("lastVersion"), QZString("2.1"));
    ZebRegWriteString(QZString("LoadedWidgets"), QZString(""));
    ZebRegWriteString(QZString("RecentWidgets"), QZString(""));
}

// Ten copies of the clock under names of their own, each a widget of its own.
std::vector<std::string> CopiesOf(const std::string& widget, const std::string& folder, int count) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        const std::string path = folder + "/Clock" + std::to_string(i) + ".widget";
        fs::remove_all(path);
        fs::copy(widget, path, fs::copy_options::recursive);
        paths.push_back(path);
    }
    return paths;
}

void Row(const char* what, double engine, double conky, const char* unit, const char* target) {
    std::printf("%-58s %10.1f %s %10.1f %s   ratio %5.2f   target %s\n", what, engine, unit, conky, unit,
                conky > 0 ? engine / conky : 0.0, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(
            stderr,
            "usage: bench_processes <Quillomatics> <Clock.widget> <conky> <conky.conf> [runs] [cpu s]\n");
        return 2;
    }
    const std::string engine = argv[1], widget = fs::absolute(argv[2]).string(), conky = argv[3],
                      conkyConf = argv[4];
    const int runs = argc > 5 ? std::atoi(argv[5]) : 20;
    const int cpuSeconds = argc > 6 ? std::atoi(argv[6]) : 60;
    const std::string work = fs::temp_directory_path() / ("qz-bench-" + std::to_string(::getpid()));
    fs::create_directories(work + "/config");
    fs::create_directories(work + "/data");
    fs::create_directories(work + "/runtime");
    ::chmod((work + "/runtime").c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (work + "/runtime").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    const std::string log = work + "/engine.log";
    Screen screen;
    const auto kWait = std::chrono::milliseconds(15000);
    std::printf("%-58s %13s %13s\n", "", "Quillomatics", "Conky");

    // 1. Opening while the manager runs.
    ResetProfile();
    pid_t manager = Start({engine}, log.c_str());
    WaitUntil(ManagerReady, kWait);
    std::vector<double> warm;
    for (int i = 0; i < runs; ++i) {
        screen.Reset();
        const auto t0 = Clock::now();
        if (!RequestOpen(widget)) break;
        const auto shown = screen.WaitForFirstPicture("Quillomatics-Clock", kWait);
        if (!shown) break;
        warm.push_back(Ms(shown->at - t0));
        ::kill(shown->pid, SIGTERM);
        WaitGone(shown->pid);
    }
    Stop(manager);

    // 2. Cold starts (the manager and its child), and Conky's start for both.
    std::vector<double> cold, conkyStart;
    for (int i = 0; i < runs; ++i) {
        ResetProfile();
        screen.Reset();
        auto t0 = Clock::now();
        manager = Start({engine, widget}, log.c_str());
        auto shown = screen.WaitForFirstPicture("Quillomatics-Clock", kWait);
        if (shown) cold.push_back(Ms(shown->at - t0));
        Stop(manager);
        if (shown) WaitGone(shown->pid);

        screen.Reset();
        t0 = Clock::now();
        const pid_t c = Start({conky, "-c", conkyConf});
        shown = screen.WaitForFirstPicture("ConkyClock", kWait);
        if (shown) conkyStart.push_back(Ms(shown->at - t0));
        Stop(c);
    }

    // 3. Memory with ten widgets, against ten Conky processes.
    ResetProfile();
    screen.Reset();
    manager = Start({engine}, log.c_str());
    WaitUntil(ManagerReady, kWait);
    ::usleep(1500 * 1000);
    const long managerAlone = PssKiB(manager);
    std::vector<pid_t> children;
    for (const std::string& copy : CopiesOf(widget, work, 10)) {
        RequestOpen(copy);
        if (auto shown = screen.WaitForFirstPicture("Quillomatics-Clock", kWait))
            children.push_back(shown->pid);
    }
    ::usleep(3000 * 1000);
    long engineTotal = PssKiB(manager);
    for (pid_t child : children) engineTotal += PssKiB(child);
    std::vector<pid_t> conkys;
    for (int i = 0; i < 10; ++i) {
        conkys.push_back(Start({conky, "-c", conkyConf}));
        screen.WaitForFirstPicture("ConkyClock", kWait);
    }
    ::usleep(3000 * 1000);
    long conkyTotal = 0;
    for (pid_t c : conkys) conkyTotal += PssKiB(c);

    // 4. CPU time of one clock over the same stretch of time as one Conky.
    for (std::size_t i = 1; i < children.size(); ++i) {
        ::kill(children[i], SIGTERM);
        WaitGone(children[i]);
    }
    for (std::size_t i = 1; i < conkys.size(); ++i) Stop(conkys[i]);
    ::usleep(2000 * 1000);
    const pid_t clock = children.empty() ? -1 : children[0];
    const double clock0 = CpuSeconds(clock), manager0 = CpuSeconds(manager), conky0 = CpuSeconds(conkys[0]);
    const double clockRun0 = RunSeconds(clock), conkyRun0 = RunSeconds(conkys[0]);
    ::sleep(static_cast<unsigned>(cpuSeconds));
    const double clockCpu = CpuSeconds(clock) - clock0, managerCpu = CpuSeconds(manager) - manager0;
    const double conkyCpu = CpuSeconds(conkys[0]) - conky0;
    const double clockRun = RunSeconds(clock) - clockRun0, conkyRun = RunSeconds(conkys[0]) - conkyRun0;
    Stop(conkys[0]);
    Stop(manager);
    if (clock > 0) WaitGone(clock);

    std::printf("runs: %zu warm, %zu cold, %zu Conky starts; %zu widgets measured\n", warm.size(),
                cold.size(), conkyStart.size(), children.size());
    Row("1. open with the manager running, to the first picture", Median(warm), Median(conkyStart), "ms",
        "130 ms");
    Row("2. cold start to the first picture", Median(cold), Median(conkyStart), "ms", "250 ms");
    Row("3. marginal PSS per widget, 10 running", double(engineTotal - managerAlone) / 10.0 / 1024.0,
        double(conkyTotal) / 10.0 / 1024.0, "MB", "10 MB");
    std::printf("   (the manager alone: %.1f MB; all engine processes: %.1f MB)\n", managerAlone / 1024.0,
                engineTotal / 1024.0);
    char cpuLabel[96];
    std::snprintf(cpuLabel, sizeof cpuLabel, "4. CPU time of one 1 Hz clock over %d s", cpuSeconds);
    Row(cpuLabel, clockCpu * 1000, conkyCpu * 1000, "ms", "no more than Conky's");
    std::printf("   (the manager meanwhile: %.0f ms)\n", managerCpu * 1000);
    Row("   the same from the scheduler's count, in nanoseconds", clockRun * 1000, conkyRun * 1000, "ms",
        "no more than Conky's");
    fs::remove_all(work);
    return 0;
}
