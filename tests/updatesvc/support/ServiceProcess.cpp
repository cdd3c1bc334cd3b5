/*
 * Runs the service as a child process of the test, from launch to exit status. Start() binds a
 * notification socket in the test's folder, forks, and waits until READY=1 arrives there or the
 * child ends. With runAs set, the child takes on that account and executes a copy that
 * PrepareToRunAs() has put in the folder. When Start() or WaitForExit() reaps the child, it keeps
 * the status in m_status and sets m_pid to -1, so Stop() and WaitForExit() can still answer later.
 * The destructor kills a child that is left.
 */
#include "tests/updatesvc/support/ServiceProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#ifndef UPDSVC_SERVICE_EXECUTABLE
#error "UPDSVC_SERVICE_EXECUTABLE must name the built tovUpdSv"
#endif

namespace updsvc::test {
namespace {

// The result points into `strings`, which must stay alive and unchanged until execve(); that is
// why Start() completes its lists before calling this.
std::vector<char*> PointerList(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

}  // namespace

std::string ServiceExecutable() { return UPDSVC_SERVICE_EXECUTABLE; }

namespace {

std::string CopyPath(const std::string& folder) { return folder + "/tovUpdSv"; }

// Whether `uid` may execute `path`, asked by a child that runs as that account.
bool AccountMayExecute(uid_t uid, const std::string& path) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // access() checks with the real user id, so that is changed along with the effective one.
        // A failed change exits with 2, which the caller reads as "may not execute".
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        ::_exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool ServiceProcess::PrepareToRunAs(const std::string& folder, uid_t uid, std::string& reason) {
    const std::string copy = CopyPath(folder);
    std::error_code error;
    // The account needs a way only to this folder, not to the place where the service was built.
    // An older copy is overwritten, so a folder can be used again.
    if (!std::filesystem::copy_file(ServiceExecutable(), copy,
                                    std::filesystem::copy_options::overwrite_existing, error)) {
        reason = "cannot copy " + ServiceExecutable() + " to " + copy + ": " + error.message();
        return false;
    }
    ::chmod(copy.c_str(), 0755);
    if (!AccountMayExecute(uid, copy)) {
        reason = "uid " + std::to_string(uid) + " cannot run " + copy +
                 " (is a folder above it closed to other accounts?)";
        return false;
    }
    return true;
}

ServiceProcess::ServiceProcess(Options options) : m_options(std::move(options)) {}

ServiceProcess::~ServiceProcess() {
    // The check matters: kill() with -1 would signal every process the test is allowed to reach.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
}

std::string ServiceProcess::Log() const {
    std::ifstream in(m_options.folder + "/service.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ServiceProcess::Start(std::chrono::milliseconds timeout) {
    const std::string notifyPath = m_options.folder + "/notify";
    ::unlink(notifyPath.c_str());
    // The socket is bound before the fork, so a READY=1 sent at once waits in its queue. The path
    // left by an earlier Start() is removed first because bind() refuses an existing one, and the
    // mode is opened up because sending to the socket needs write permission.
    m_notify.Reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!m_notify || notifyPath.size() >= sizeof address.sun_path)
        throw std::runtime_error("no notification socket");
    std::memcpy(address.sun_path, notifyPath.c_str(), notifyPath.size() + 1);
    if (::bind(m_notify.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind " + notifyPath);
    ::chmod(notifyPath.c_str(), 0666);

    // The caller's entries come first: of two entries with one name, getenv() sees the first.
    std::vector<std::string> env = m_options.environment;
    for (const std::string& entry :
         {std::string("PATH=/usr/bin:/bin"), std::string("LANG=C.UTF-8"), "NOTIFY_SOCKET=" + notifyPath,
          "QUILLOMATICS_UPDSVC_SOCKET=" + m_options.socketPath})
        env.push_back(entry);
    std::vector<std::string> args = {"tovUpdSv"};
    std::vector<char*> envp = PointerList(env);
    std::vector<char*> argv = PointerList(args);
    const std::string logPath = m_options.folder + "/service.log";
    const bool drop = m_options.runAs.has_value();
    const uid_t uid = drop ? *m_options.runAs : 0;
    std::string reason;
    // Done before the fork, so that a copy the account cannot run is reported as an exception with
    // its reason and not as a child that merely ends.
    if (drop && !PrepareToRunAs(m_options.folder, uid, reason)) throw std::runtime_error(reason);
    const std::string executable = drop ? CopyPath(m_options.folder) : ServiceExecutable();
    static constexpr char kExecFailed[] = "the test could not execute tovUpdSv\n";

    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        // Opened while the child still has the test's own rights, so the log need not be writable
        // for the runAs account. O_APPEND keeps the output of earlier starts, and Log() returns
        // all of it.
        int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        int null = ::open("/dev/null", O_RDWR);
        if (log < 0 || null < 0) ::_exit(120);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(log, 2);
        if (drop && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                     ::setresuid(uid, uid, uid) != 0))
            ::_exit(121);
        ::execve(executable.c_str(), argv.data(), envp.data());
        // Descriptor 2 is the log by now, so a failed execve() can be read through Log(); exit
        // status 122 marks it too.
        if (::write(2, kExecFailed, sizeof kExecFailed - 1) < 0) {}
        ::_exit(122);
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd fd = {m_notify.Get(), POLLIN, 0};
        // The 50 ms also set the pace at which the child's end is noticed, since waitpid() below
        // does not block.
        if (::poll(&fd, 1, 50) == 1) {
            char message[256] = {};
            ssize_t n = ::recv(m_notify.Get(), message, sizeof message - 1, 0);
            if (n > 0 &&
                std::string(message, static_cast<std::size_t>(n)).find("READY=1") != std::string::npos)
                return true;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // A death by signal is kept apart from ordinary exit codes in the shell's way:
            // SIGKILL, number 9, gives 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            m_pid = -1;
            return false;
        }
    }
    // Time ran out with the child still running: m_pid stays set, so Stop() or the destructor can
    // end it.
    return false;
}

int ServiceProcess::WaitForExit(std::chrono::milliseconds timeout) {
    // A child reaped earlier, even by Start(), is answered from the stored status.
    if (m_pid <= 0) return m_status;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            m_pid = -1;
            return m_status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Only SIGTERM is sent. If the child outlasts the timeout the answer is -1 and it runs on until a
// later call or the destructor.
int ServiceProcess::Stop(std::chrono::milliseconds timeout) {
    if (m_pid > 0) ::kill(m_pid, SIGTERM);
    return WaitForExit(timeout);
}

}  // namespace updsvc::test
