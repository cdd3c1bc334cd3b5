// Reading a program once into a sealed copy: which files are refused before any signature is
// looked at, and that the copy no longer follows the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/TestEnvironment.h"
#include "tests/updatesvc/support/TestFiles.h"
#include "tests/updatesvc/support/TestSigner.h"
#include "updatesvc/sig/PseudoFileSystem.h"
#include "updatesvc/sig/VerifiedProgram.h"

namespace updsvc {
namespace {

using test::TestSigner;
using Refusal = VerifiedProgram::Refusal;

std::string ReadDescriptor(int fd) {
    std::string bytes;
    char chunk[4096];
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
    return bytes;
}

TEST(VerifiedProgramTest, RefusesWhatIsNotASignedRegularFileWithinTheCap) {
    const std::string dir = qztest::MakeTempDir("vp");
    const TestSigner& signer = TestSigner::TestKey();
    test::WriteFile(dir + "/signed", signer.SignBinary(std::string(200, 'x')));
    test::WriteFile(dir + "/unsigned", std::string(200, 'x'));
    // Large enough for the digest to run beside the copy.
    const std::string big = signer.SignBinary(test::PseudoRandomBytes(6 * 1024 * 1024 + 5, 2));
    test::WriteFile(dir + "/big", big);
    std::string altered = big;
    altered[3 * 1024 * 1024] ^= 0x10;
    test::WriteFile(dir + "/big-altered", altered);
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);  // would hang a plain open()
    ASSERT_EQ(::symlink((dir + "/signed").c_str(), (dir + "/link").c_str()), 0);

    const struct {
        std::string path;
        std::uint64_t cap;
        std::optional<Refusal> refusal;  // nothing: loads
    } cases[] = {
        {"signed", 1 << 20, Refusal::NotAbsolute},
        {dir + "/signed", 1 << 20, std::nullopt},
        {dir + "/link", 1 << 20, std::nullopt},
        {dir + "/signed", 247, Refusal::TooLarge},
        {dir + "/signed", 248, std::nullopt},
        {dir + "/unsigned", 1 << 20, Refusal::NoValidSignature},
        {dir + "/big", 1 << 30, std::nullopt},
        {dir + "/big-altered", 1 << 30, Refusal::NoValidSignature},
        {dir + "/missing", 1 << 20, Refusal::CannotOpen},
        {dir, 1 << 20, Refusal::CannotOpen},
        {dir + "/fifo", 1 << 20, Refusal::CannotOpen},
        {"/dev/null", 1 << 20, Refusal::CannotOpen},
        {"", 1 << 20, Refusal::NotAbsolute},
    };
    for (const auto& c : cases) {
        VerifiedProgram::Failure failure;
        std::optional<VerifiedProgram> program =
            VerifiedProgram::Load(c.path, c.cap, failure, signer.PublicKey());
        EXPECT_EQ(program.has_value(), !c.refusal.has_value()) << c.path << " cap " << c.cap;
        if (c.refusal && !program) {
            EXPECT_EQ(failure.refusal, *c.refusal) << c.path;
        }
    }
}

// Opening a device or FIFO can itself act (a watchdog arms, a tape rewinds, a FIFO's waiting
// writer goes on): what is not a regular file must be refused without being opened. A writer
// blocked in open() on a FIFO shows whether the service opened it for reading.
TEST(VerifiedProgramTest, RefusesAFifoWithoutOpeningIt) {
    const std::string fifo = qztest::MakeTempDir("vp") + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> writerOpened{false};
    std::thread writer([&] {
        UniqueFd fd(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));  // waits for a reader
        writerOpened = true;
    });

    VerifiedProgram::Failure failure;
    EXPECT_FALSE(VerifiedProgram::Load(fifo, 1 << 20, failure, TestSigner::TestKey().PublicKey()));
    EXPECT_EQ(failure.refusal, Refusal::CannotOpen);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(writerOpened.load());

    UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));  // lets the writer go
    writer.join();
}

// The kernel makes up these files as they are read; some reads wait for ever or take the data
// from every other reader (the kernel log), so none is read at all.
TEST(VerifiedProgramTest, RefusesFilesOfKernelPseudoFileSystems) {
    const struct {
        const char* path;
        const char* fileSystem;
    } cases[] = {
        {"/proc/self/status", "proc"},
        {"/proc/version", "proc"},
        {"/proc/self/ns/net", "nsfs"},  // a link that leads out of procfs
        {"/sys/kernel/uevent_seqnum", "sysfs"},
    };
    for (const auto& c : cases) {
        VerifiedProgram::Failure failure;
        EXPECT_FALSE(VerifiedProgram::Load(c.path, 1 << 20, failure, TestSigner::TestKey().PublicKey()))
            << c.path;
        EXPECT_EQ(failure.refusal, Refusal::PseudoFile) << c.path;
        EXPECT_STREQ(failure.fileSystem, c.fileSystem) << c.path;
    }

    // statfs types are signed words: a magic with its high bit set may come back negative.
    EXPECT_STREQ(PseudoFileSystemName(static_cast<std::int32_t>(SELINUX_MAGIC)), "selinuxfs");
    EXPECT_STREQ(PseudoFileSystemName(SELINUX_MAGIC), "selinuxfs");
    // Stored files stay programs, also on file systems in memory.
    for (std::int64_t stored : std::initializer_list<std::int64_t>{EXT4_SUPER_MAGIC, TMPFS_MAGIC, RAMFS_MAGIC,
                                                                   OVERLAYFS_SUPER_MAGIC})
        EXPECT_EQ(PseudoFileSystemName(stored), nullptr) << std::hex << stored;
}

// The stop event and the deadline are looked at before every read of the file, the first one too.
TEST(VerifiedProgramTest, CopyGivesUpAtTheDeadlineAndAtTheStopEvent) {
    const std::string dir = qztest::MakeTempDir("vp");
    const TestSigner& signer = TestSigner::TestKey();
    test::WriteFile(dir + "/small", signer.SignBinary("small"));
    test::WriteFile(dir + "/large", signer.SignBinary(test::PseudoRandomBytes(3 * 1024 * 1024, 4)));
    UniqueFd quiet(::eventfd(0, EFD_CLOEXEC));
    UniqueFd stopped(::eventfd(1, EFD_CLOEXEC));
    ASSERT_TRUE(quiet && stopped);
    const auto now = std::chrono::steady_clock::now();

    const struct {
        const char* name;
        std::chrono::steady_clock::time_point deadline;
        int stopFd;
        std::optional<Refusal> refusal;  // nothing: loads
    } cases[] = {
        {"small", now + std::chrono::minutes(5), quiet.Get(), std::nullopt},
        {"large", now + std::chrono::minutes(5), quiet.Get(), std::nullopt},
        {"small", now, quiet.Get(), Refusal::TimedOut},
        {"large", now, quiet.Get(), Refusal::TimedOut},
        {"small", now + std::chrono::minutes(5), stopped.Get(), Refusal::Stopped},
        {"large", now + std::chrono::minutes(5), stopped.Get(), Refusal::Stopped},
    };
    for (const auto& c : cases) {
        VerifiedProgram::Limits limits;
        limits.maxBytes = 1 << 30;
        limits.deadline = c.deadline;
        limits.stopFd = c.stopFd;
        VerifiedProgram::Failure failure;
        const bool loaded =
            VerifiedProgram::Load(dir + "/" + c.name, limits, failure, signer.PublicKey()).has_value();
        EXPECT_EQ(loaded, !c.refusal.has_value()) << c.name;
        if (c.refusal && !loaded) {
            EXPECT_EQ(failure.refusal, *c.refusal) << c.name;
        }
    }
}

TEST(VerifiedProgramTest, SealedCopyKeepsTheVerifiedBytes) {
    const std::string dir = qztest::MakeTempDir("vp");
    const TestSigner& signer = TestSigner::TestKey();
    const std::string script = signer.SignText("#!/bin/sh\nexit 3\n# ");
    test::WriteFile(dir + "/script", script);

    VerifiedProgram::Failure failure;
    std::optional<VerifiedProgram> program =
        VerifiedProgram::Load(dir + "/script", 1 << 20, failure, signer.PublicKey());
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->IsScript());
    EXPECT_EQ(program->Size(), script.size());

    // The file changes in place afterwards; the copy does not, and cannot be changed itself.
    test::WriteFile(dir + "/script", "#!/bin/sh\nexit 99\n");
    EXPECT_EQ(ReadDescriptor(program->Descriptor()), script);
    EXPECT_EQ(::pwrite(program->Descriptor(), "x", 1, 0), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(::ftruncate(program->Descriptor(), 0), -1);
    EXPECT_NE(::fcntl(program->Descriptor(), F_GETFD) & FD_CLOEXEC, 0);

    test::WriteFile(dir + "/binary", signer.SignBinary("\x7F"
                                                       "ELF not really"));
    program = VerifiedProgram::Load(dir + "/binary", 1 << 20, failure, signer.PublicKey());
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->IsScript());
}

}  // namespace
}  // namespace updsvc
