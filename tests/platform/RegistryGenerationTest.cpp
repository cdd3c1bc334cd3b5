#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/registry/RegistryGeneration.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr int kSkipped = 77;

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int InChild(Body&& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(RegistryGeneration, AFullDiskGivesNoCounterInsteadOfACrash) {
    const std::string folder = qztest::MakeTempDir("fulldisk");
    const int status = InChild([&] {
        // A tiny file system of the child's own, filled up before the counter file is made.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return kSkipped;
        }
        const int filler = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        char block[4096] = {};
        while (::write(filler, block, sizeof block) > 0) {}
        ::close(filler);
        std::string error;
        std::unique_ptr<RegistryGeneration> generation =
            RegistryGeneration::OpenShared(folder + "/registry.sqlite3", 100, error);
        if (generation) {
            // The counter must be writable without the file system having to find room for it.
            RegistryGeneration::WriteSection section(*generation);
            return section.Locked() && generation->Load() % 2 == 1 ? 0 : 2;
        }
        return error.empty() ? 3 : 0;
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped) {
        GTEST_SKIP() << "needs a mount namespace of its own (root) for a tiny file system";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

TEST(RegistryGeneration, AForkedChildDoesNotShareItsParentsWriterLock) {
    const std::string database = qztest::MakeTempDir("fork") + "/registry.sqlite3";
    std::string error;
    std::unique_ptr<RegistryGeneration> generation = RegistryGeneration::OpenShared(database, 100, error);
    ASSERT_TRUE(generation) << error;
    {
        RegistryGeneration::WriteSection parent(*generation);
        ASSERT_TRUE(parent.Locked());
        // Sharing the lock would let two writers overlap, and the counter could then go back to a
        // value that readers kept a stale copy under.
        const int status = InChild([&] {
            RegistryGeneration::WriteSection child(*generation);
            return child.Locked() ? 1 : 0;
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        std::unique_ptr<RegistryGeneration> other = RegistryGeneration::OpenShared(database, 100, error);
        ASSERT_TRUE(other) << error;
        RegistryGeneration::WriteSection third(*other);
        EXPECT_FALSE(third.Locked()) << "the child's exit must not release the parent's lock";
    }
    // Once the parent is done, a child writes as a process of its own.
    const std::uint64_t before = generation->Load();
    const int status = InChild([&] {
        RegistryGeneration::WriteSection child(*generation);
        return child.Locked() ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(generation->Load(), before + 2);
}

}  // namespace
