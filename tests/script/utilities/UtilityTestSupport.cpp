/*
 * Lists folders in a stable order and runs a test body in a forked child with its own mount. The
 * child sends failure text over a pipe and tells by its exit status whether it passed, failed or
 * could not set up. The parent turns both into a test result.
 */
#include "tests/script/utilities/UtilityTestSupport.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace utiltest {

std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error code, a folder that cannot be opened gives an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WithSecondVolume(const std::filesystem::path& mountPoint, const std::function<std::string()>& body) {
    constexpr int kSkipped = 77;
    std::filesystem::create_directories(mountPoint);
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        // Mounts must be made private before the tmpfs is added, or it could spread to the
        // parent's namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16m,mode=0777") != 0) {
            ::_exit(kSkipped);
        }
        const std::string failure = body();
        if (!failure.empty()) {
            const ssize_t ignored = ::write(pipeFds[1], failure.data(), failure.size());
            (void)ignored;
        }
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string failure;
    char buffer[1024];
    // Reading comes before waitpid: a child with more text than the pipe holds would otherwise
    // block in write while the parent waits for it.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = -1;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped) {
        GTEST_SKIP() << "needs a mount namespace of its own (root) for a second volume";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << ": " << failure;
}

}  // namespace utiltest
