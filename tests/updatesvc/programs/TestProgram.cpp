// updsvc_testprog: the program the process tests have the service start (signed copies of it).
// What it does depends on its arguments:
//   exit <code>                 exits with <code>
//   sleep <ms> <code>           sleeps, then exits with <code>
//   kill                        ends itself with SIGKILL
//   report <file>               writes what it was started with to <file>, exits 0
//   marker <file> <text> <code> writes <text> to <file>, exits with <code>
//   pidfile <file> <ms>         writes its pid to <file>, sleeps <ms>, exits 0
// The program name (argv[0]) is whatever the client sent; report takes extra arguments.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string StatusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0) return line.substr(std::strlen(name));
    return "?";
}

std::string Trim(std::string text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    return text;
}

void Report(const char* path, int argc, char** argv) {
    std::string out;
    for (int i = 0; i < argc; ++i) out += std::string("argv\t") + argv[i] + "\n";
    for (char** e = environ; *e; ++e) out += std::string("env\t") + *e + "\n";
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(fds);
        while (dirent* entry = ::readdir(fds)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
            char target[512] = {};
            std::string link = std::string("/proc/self/fd/") + entry->d_name;
            ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            out += std::string("fd\t") + entry->d_name + "\t" + (n > 0 ? target : "?") + "\n";
        }
        ::closedir(fds);
    }
    char cwd[512] = {};
    out += std::string("cwd\t") + (::getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    out += "uid\t" + std::to_string(::getuid()) + "\n";
    out += "pid\t" + std::to_string(::getpid()) + "\n";
    out += "sid\t" + std::to_string(::getsid(0)) + "\n";
    out += "sigblk\t" + Trim(StatusField("SigBlk:")) + "\n";
    out += "sigign\t" + Trim(StatusField("SigIgn:")) + "\n";
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) std::exit(90);
    ::close(fd);
}

void WriteText(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(91);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + std::min(1, argc), argv + argc);
    if (args.empty()) return 92;
    const std::string& mode = args[0];
    auto sleepMs = [](const std::string& ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(ms)));
    };
    if (mode == "exit" && args.size() == 2) return std::atoi(args[1].c_str());
    if (mode == "sleep" && args.size() == 3) {
        sleepMs(args[1]);
        return std::atoi(args[2].c_str());
    }
    if (mode == "kill") {
        ::raise(SIGKILL);
        return 93;
    }
    if (mode == "report" && args.size() >= 2) {
        Report(args[1].c_str(), argc, argv);
        return 0;
    }
    if (mode == "marker" && args.size() == 4) {
        WriteText(args[1].c_str(), args[2]);
        return std::atoi(args[3].c_str());
    }
    if (mode == "pidfile" && args.size() == 3) {
        WriteText(args[1].c_str(), std::to_string(::getpid()));
        sleepMs(args[2]);
        return 0;
    }
    return 94;
}
