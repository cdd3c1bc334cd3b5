/*
 * Keeps a 64-bit counter in a shared file mapping and guards its writers with flock on the same
 * file. OpenShared maps the file, while OpenLocal points m_counter at a member, so Load and
 * WriteSection work alike on both. WriteSection locks and makes the counter odd, then makes it
 * even and unlocks when destroyed. Readers take no lock. A local counter has no descriptor, so its
 * locking succeeds at once.
 */
#include "platform/registry/RegistryGeneration.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr std::size_t kFileSize = 4096;

std::atomic<std::uint64_t> g_forks{0};

// Runs in the child after a fork, so the count there differs from the one recorded with an
// inherited descriptor.
void CountFork() noexcept { g_forks.fetch_add(1, std::memory_order_relaxed); }

static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free,
              "the shared counter needs lock-free 64-bit atomics to work across processes");

}  // namespace

std::unique_ptr<RegistryGeneration> RegistryGeneration::OpenShared(const std::string& databasePath,
                                                                   int lockTimeoutMs, std::string& error) {
    const std::string path = databasePath + "-gen";
    ZebUniqueFd opened(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!opened) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<RegistryGeneration> generation(new RegistryGeneration());
    const int fd = opened.Get();
    // The object takes the descriptor before the steps that can fail, so each early return below
    // releases it too.
    generation->m_fd = std::move(opened);
    generation->m_fdForks = ForkCount();
    generation->m_lockTimeoutMs = lockTimeoutMs;
    // The blocks are allocated now, not on the first store into the mapping: on a full disk a
    // store into a hole of the file would kill the process with SIGBUS.
    if (const int rc = ::posix_fallocate(fd, 0, kFileSize); rc != 0) {
        error = path + ": " + std::strerror(rc);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    generation->m_device = st.st_dev;
    generation->m_inode = st.st_ino;
    void* mapping = ::mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    generation->m_mapping = mapping;
    generation->m_counter = static_cast<std::uint64_t*>(mapping);
    return generation;
}

std::unique_ptr<RegistryGeneration> RegistryGeneration::OpenLocal() {
    std::unique_ptr<RegistryGeneration> generation(new RegistryGeneration());
    generation->m_counter = &generation->m_localCounter;
    return generation;
}

RegistryGeneration::~RegistryGeneration() {
    if (m_mapping != nullptr) {
        ::munmap(m_mapping, kFileSize);
    }
}

std::uint64_t RegistryGeneration::Load() const noexcept {
    return std::atomic_ref<std::uint64_t>(*m_counter).load(std::memory_order_seq_cst);
}

// The mapping follows the opened file and not its name, so after a move or replacement Load would
// go on reading the old file's counter. Device and inode reveal that.
bool RegistryGeneration::StillBeside(const std::string& databasePath) const noexcept {
    if (!m_fd) {
        return true;
    }
    struct stat st;
    return ::stat((databasePath + "-gen").c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

std::uint64_t RegistryGeneration::ForkCount() noexcept {
    // Registered on the first call, so earlier forks are not counted; OpenShared makes that call
    // when it records m_fdForks.
    static const bool registered = ::pthread_atfork(nullptr, nullptr, CountFork) == 0;
    (void)registered;
    return g_forks.load(std::memory_order_relaxed);
}

bool RegistryGeneration::Lock() noexcept {
    if (!m_fd) {
        return true;
    }
    if (m_fdForks != ForkCount()) {
        // Inherited from the parent: a fresh open file of the same file (even if it was renamed
        // since), without unlocking the inherited one, which would release the parent's lock.
        const int own = ::open(("/proc/self/fd/" + std::to_string(m_fd.Get())).c_str(), O_RDWR | O_CLOEXEC);
        if (own < 0) {
            return false;
        }
        // An flock lock belongs to the open file description, so the parent keeps its lock even
        // when the child's inherited descriptor is closed.
        m_fd.Reset(own);
        m_fdForks = ForkCount();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_lockTimeoutMs);
    auto pause = std::chrono::microseconds(50);
    // flock has no timeout, so the lock is polled. The pauses double from 50 microseconds up to
    // 5000, and the lock is tried at least once even with a timeout of 0.
    while (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
    return true;
}

void RegistryGeneration::Unlock() noexcept {
    if (m_fd) {
        ::flock(m_fd.Get(), LOCK_UN);
    }
}

RegistryGeneration::WriteSection::WriteSection(RegistryGeneration& generation) noexcept
    : m_generation(generation) {
    m_locked = generation.Lock();
    if (!m_locked) {
        return;
    }
    std::atomic_ref<std::uint64_t> counter(*generation.m_counter);
    std::uint64_t value = counter.load();
    if (!IsStable(value)) {
        ++value;  // a writer died between its two steps: whatever it did is committed or gone
    }
    // From 6 the counter goes to 7 and ends at 8. If a dead writer left it at 7, it is taken as 8,
    // goes to 9 and ends at 10, so results cached at 6 do not match again.
    m_before = value;
    counter.store(value + 1);
}

RegistryGeneration::WriteSection::~WriteSection() {
    if (m_locked) {
        // The transaction must have ended before the section is destroyed, or readers would see a
        // stable value too early. The store comes before the unlock, since otherwise it could
        // overwrite the next writer's odd value.
        std::atomic_ref<std::uint64_t>(*m_generation.m_counter).store(m_before + 2);
        m_generation.Unlock();
    }
}
