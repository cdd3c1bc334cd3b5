/*
 * Runs a message bus and a keyring daemon as child processes below one temporary folder, and polls
 * until each really answers. StartBus writes a configuration, spawns the bus and publishes its
 * address; StartKeyring needs that address and hands the daemon its password through a pipe. Both
 * go through Spawn and are ended by Stop, which also reaps them. Teardown runs the other way:
 * keyring, bus, the process's shared connection, then the folder.
 */
#include "SecretServiceHost.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// StartKeyring writes this with a literal length of 2 and checks for 2 written bytes, so a
// password of another length needs both numbers changed.
constexpr const char* kKeyringPassword = "pw";

std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The comparison includes the end of the string, so a trailing colon still yields a last,
    // empty entry. An empty entry means the current folder: "/bin::/opt" tries /bin, then ".",
    // then /opt.
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::string();
}

// Starts the program with the arguments and the extra environment entries; stdin from the given
// fd (or /dev/null), stdout and stderr to the log file. -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int stdinFd,
            const std::string& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) {
        // The duplicate on descriptor 0 does not inherit close-on-exec, so the child keeps it
        // while the original pipe end closes at exec.
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // File actions run in the order added: stdout must already be the log when stderr is
    // duplicated from it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        bool replaced = false;
        // An inherited variable is dropped when an extra entry has the same name, so the child
        // sees one value for it. With "HOME=/tmp/x" as an extra, the caller's own HOME entry is
        // left out.
        for (const std::string& extra : extraEnv) replaced |= extra.substr(0, extra.find('=')) == key;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The pointers refer to the strings in env, so env must be complete before they are collected;
    // a later push_back could move the strings.
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument has to be a path, as FindProgram
    // returns. It reports failure by its return value, not by errno.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Asks politely first and polls for about 3 seconds (300 times 10 ms) before killing. The pid is
// reset to -1 once the child is reaped, so a second call does nothing and cannot signal a process
// that has since taken the same number.
void Stop(pid_t& pid) {
    // A pid of -1 must not reach kill, where it would address every process the user may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Runs what is due on the default main context until the condition holds or the time is up. The
// process's shared bus connection delivers its "closed" signal there, holding a reference on the
// connection until it is dispatched.
template <class Condition>
bool IterateUntil(Condition done, int timeoutMs) {
    // Only the sleeps count towards the limit, so slow callbacks stretch the real time. The
    // condition is tested before the first sleep, and a limit of 2000 gives up to 401 tests.
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
        while (g_main_context_iteration(nullptr, FALSE)) {}
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A successful connect shows that the daemon is listening; the socket file alone could exist
// before that. The zeroed address and the copy limited to one byte less than the field keep the
// path terminated.
bool CanConnect(const std::string& socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

// TMPDIR, or /tmp where it is unset or so long that the sockets below the host's folder (the
// deepest is run/keyring/control) would not fit the 107 bytes of a Unix socket path.
std::string TemporaryBase() {
    const char* tmpdir = std::getenv("TMPDIR");
    // With 64 bytes here, "/qzsecret-XXXXXX" adds 16 and "/run/keyring/control" another 20, which
    // makes 100 and stays within the limit.
    if (tmpdir != nullptr && tmpdir[0] == '/' && std::strlen(tmpdir) <= 64) return tmpdir;
    return "/tmp";
}

}  // namespace

SecretServiceHost::SecretServiceHost() {
    std::string pattern = TemporaryBase() + "/qzsecret-XXXXXX";
    // mkdtemp fills in the X characters in place. On failure m_root stays empty, which StartBus
    // reports and the destructor takes as nothing to remove.
    if (mkdtemp(pattern.data()) != nullptr) m_root = pattern;
}

SecretServiceHost::~SecretServiceHost() {
    // The bus has to be down before the shared connection is released, since asking for that
    // connection could otherwise open a new one. The folder goes last because the daemons keep
    // their sockets and logs in it.
    StopKeyring();
    StopBus();
    ReleaseSharedConnection();
    if (!m_root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
}

std::string SecretServiceHost::MissingPrograms() {
    std::string missing;
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon"}) {
        if (FindProgram(program).empty()) missing += std::string(missing.empty() ? "" : ", ") + program;
    }
    return missing.empty() ? missing : "not installed: " + missing;
}

bool SecretServiceHost::StartBus() {
    if (m_root.empty()) {
        m_error = "no temporary folder";
        return false;
    }
    const std::string socketPath = m_root + "/bus";
    const std::string config = m_root + "/bus.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon reads it.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
        << socketPath
        << "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    // Without --nofork the daemon could detach, and m_bus would no longer be the pid of the
    // process to stop.
    m_bus = Spawn({FindProgram("dbus-daemon"), "--config-file=" + config, "--nofork", "--nopidfile"}, {}, -1,
                  m_root + "/bus.log");
    if (m_bus < 0) {
        m_error = "dbus-daemon did not start";
        return false;
    }
    // Waits about 5 seconds at most. The address is set only after a connection succeeded, so
    // StartKeyring can take a non-empty address as proof that the bus came up.
    for (int i = 0; i < 500; ++i) {
        if (CanConnect(socketPath)) {
            m_address = "unix:path=" + socketPath;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_error = "dbus-daemon did not listen";
    StopBus();
    return false;
}

bool SecretServiceHost::StartKeyring() {
    if (m_address.empty()) {
        m_error = "no bus";
        return false;
    }
    const std::string home = m_root + "/home";
    const std::string runtimeDir = m_root + "/run";
    // Both folders survive StopKeyring, so a daemon started again on the same host finds the
    // keyring files of the one before.
    std::filesystem::create_directories(home + "/.local/share");
    mkdir(runtimeDir.c_str(), 0700);
    int password[2];
    // Close-on-exec keeps the write end out of the child. If the daemon inherited it, its stdin
    // would not reach the end after the password.
    if (pipe2(password, O_CLOEXEC) != 0) {
        m_error = "no pipe";
        return false;
    }
    m_keyring =
        Spawn({FindProgram("gnome-keyring-daemon"), "--foreground", "--unlock", "--components=secrets"},
              {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share", "XDG_RUNTIME_DIR=" + runtimeDir,
               "XDG_CONFIG_HOME=" + home + "/.config", "DBUS_SESSION_BUS_ADDRESS=" + m_address},
              password[0], m_root + "/keyring.log");
    close(password[0]);
    const ssize_t written = write(password[1], kKeyringPassword, 2);
    // Closing the write end marks the end of the password for the daemon.
    close(password[1]);
    if (m_keyring < 0 || written != 2) {
        m_error = "gnome-keyring-daemon did not start";
        StopKeyring();
        return false;
    }
    if (!WaitForKeyring(10000)) {
        m_error = "gnome-keyring-daemon did not offer an unlocked default collection";
        StopKeyring();
        return false;
    }
    return true;
}

// Polls the service until the alias "default" resolves to a collection. The service answers with
// the path "/" when the alias points to nothing, so such a reply counts as not ready.
bool SecretServiceHost::WaitForKeyring(int timeoutMs) {
    // A private connection of its own, so the caller's shared session connection is untouched.
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        m_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    bool ready = false;
    // The limit counts the 20 ms sleeps, not the calls, which may each take up to a second. 10000
    // therefore means at most 500 attempts, and the real wait can be longer.
    for (int waited = 0; waited < timeoutMs && !ready; waited += 20) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
            "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
        if (reply != nullptr) {
            const gchar* path = nullptr;
            // The "&o" format borrows the string from the reply, so the path must be compared
            // before the reply is released.
            g_variant_get(reply, "(&o)", &path);
            ready = path != nullptr && std::string(path) != "/";
            g_variant_unref(reply);
        }
        // A failed call is expected while the daemon is starting. The error must be cleared,
        // because GLib wants an empty one for the next call.
        g_clear_error(&error);
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return ready;
}

void SecretServiceHost::StopKeyring() { Stop(m_keyring); }

void SecretServiceHost::StopBus() { Stop(m_bus); }

void SecretServiceHost::ReleaseSharedConnection() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Acts only if the process points at this host's bus; a connection to another session bus is
    // left alone.
    if (m_address.empty() || address == nullptr || m_address != address) return;
    // The bus is gone, so this finds only a connection the process still holds to it (creating a
    // new one fails). Once it is finalised, the next user of the session bus connects afresh.
    GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Drops libsecret's cached service, which holds a reference of its own and would keep the
    // connection alive.
    secret_service_disconnect();
    if (shared == nullptr) return;
    IterateUntil([shared] { return g_dbus_connection_is_closed(shared) != FALSE; }, 2000);
    // GLib sets this variable to null when the connection is finalised, which shows that other
    // holders have let go too, not just this function.
    gpointer alive = shared;
    g_object_add_weak_pointer(G_OBJECT(shared), &alive);
    g_object_unref(shared);
    if (!IterateUntil([&alive] { return alive == nullptr; }, 2000)) {
        // The weak pointer refers to a local variable, so it has to be withdrawn before returning
        // if the connection outlives the wait.
        g_object_remove_weak_pointer(G_OBJECT(alive), &alive);
    }
}

void SecretServiceHost::UseBus() const { setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1); }
