#pragma once
// A change counter shared by every process that uses one registry database, so that each process
// may keep what it read until another one writes. It lives in a small memory-mapped file beside the
// database (mode 0600). A writer holds an exclusive lock on that file for its whole transaction and
// raises the counter to an odd value before it and to the next even value after it. A reader that
// loads the same even value before and after reading the database knows that no write overlapped
// its read, and may serve that result from memory for as long as the counter keeps that value. A
// writer killed mid-transaction releases the lock but leaves the counter odd, which turns caching
// off until the next writer mends it. A store in memory uses a counter of its own process. A
// forked child locks through a file of its own, so it never shares its parent's lock.
// Thread: callers serialise writers of one process (the store's lock); loads may come from any thread.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ZebUniqueFd.h"

class RegistryGeneration {
public:
    // The counter of the database at databasePath; null (with a reason) when its file cannot be
    // created or mapped. The lock waits at most lockTimeoutMs for another process's writer.
    static std::unique_ptr<RegistryGeneration> OpenShared(const std::string& databasePath, int lockTimeoutMs,
                                                          std::string& error);
    // A counter private to this process.
    static std::unique_ptr<RegistryGeneration> OpenLocal();

    ~RegistryGeneration();
    RegistryGeneration(const RegistryGeneration&) = delete;
    RegistryGeneration& operator=(const RegistryGeneration&) = delete;

    std::uint64_t Load() const noexcept;

    // How many times this process is a child forked from the process it was (grows in each child).
    // Anything opened before a fork and held in the child must be opened afresh there.
    static std::uint64_t ForkCount() noexcept;
    static bool IsStable(std::uint64_t value) noexcept { return value % 2 == 0; }
    // False when the counter's file no longer stands beside the database (moved away or replaced):
    // the processes that use the database now count in another file. True for a local counter.
    bool StillBeside(const std::string& databasePath) const noexcept;

    // The span of one write: the lock is held and the counter odd while it lives.
    class WriteSection {
    public:
        explicit WriteSection(RegistryGeneration& generation) noexcept;
        ~WriteSection();
        WriteSection(const WriteSection&) = delete;
        WriteSection& operator=(const WriteSection&) = delete;

        // False when the lock could not be had in time: the write must not go ahead.
        bool Locked() const noexcept { return m_locked; }
        // The stable value before this write; the value after it is Before() + 2.
        std::uint64_t Before() const noexcept { return m_before; }

    private:
        RegistryGeneration& m_generation;
        bool m_locked = false;
        std::uint64_t m_before = 0;
    };

private:
    RegistryGeneration() = default;
    bool Lock() noexcept;
    void Unlock() noexcept;

    ZebUniqueFd m_fd;
    // A child inherits the lock's open file and with it any lock its parent holds: it takes a file
    // of its own before it locks (ForkCount() at the time m_fd was opened).
    std::uint64_t m_fdForks = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    void* m_mapping = nullptr;
    std::uint64_t* m_counter = nullptr;
    std::uint64_t m_localCounter = 0;
    int m_lockTimeoutMs = 0;
};
