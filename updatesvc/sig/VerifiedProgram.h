#pragma once
// VerifiedProgram: a program file read exactly once into a sealed memory file whose signature
// was then checked. The sealed copy cannot change any more, so the bytes that were verified are
// the bytes that run: the launcher executes this descriptor, never the path again.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "updatesvc/sig/DsaPublicKey.h"
#include "updatesvc/util/UniqueFd.h"

namespace updsvc {

// What the copy of one program file may hold in memory, asked before the copy grows; the
// service shares one budget among all requests in flight.
class CopyAllowance {
public:
    // Raises what this copy holds to `bytes` in all; false when it may not hold that much.
    virtual bool Reserve(std::uint64_t bytes) = 0;

protected:
    ~CopyAllowance() = default;
};

class VerifiedProgram {
public:
    enum class Refusal {
        NotAbsolute,  // a relative path would resolve against the service's folder
        CannotOpen,   // missing, unreadable, or not a regular file
        PseudoFile,   // a file of a kernel pseudo file system (procfs, sysfs, ...)
        TooLarge,     // larger than the service's size cap
        CopyFailed,   // reading the file or making the sealed copy failed
        TimedOut,     // reading the file took longer than the deadline allowed
        Stopped,      // the stop event came while the file was read
        OverBudget,   // the copy would hold more memory than the allowance grants
        NoValidSignature,
    };

    struct Failure {
        Refusal refusal = Refusal::NoValidSignature;
        int error = 0;                     // errno of a failed open or copy
        const char* fileSystem = nullptr;  // for PseudoFile: the file system's name
    };

    // What one load may take.
    struct Limits {
        std::uint64_t maxBytes = 0;  // the largest file accepted
        // The copy gives up once this time has passed or `stopFd` (when not -1) is readable;
        // both are looked at before every read of the file.
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
        int stopFd = -1;
        CopyAllowance* allowance = nullptr;  // asked before the copy holds more; none: no limit
    };

    // Reads `path` (absolute, a regular file of at most `limits.maxBytes` bytes, not on a
    // pseudo file system) into a sealed memory file within the limits and verifies that copy
    // with `key`; nothing, with the reason in `failure`, otherwise.
    static std::optional<VerifiedProgram> Load(const std::string& path, const Limits& limits,
                                               Failure& failure,
                                               const DsaPublicKey& key = BuiltInPublicKey());
    // The same with a size cap only.
    static std::optional<VerifiedProgram> Load(const std::string& path, std::uint64_t maxBytes,
                                               Failure& failure,
                                               const DsaPublicKey& key = BuiltInPublicKey()) {
        Limits limits;
        limits.maxBytes = maxBytes;
        return Load(path, limits, failure, key);
    }

    VerifiedProgram(VerifiedProgram&&) noexcept = default;
    VerifiedProgram& operator=(VerifiedProgram&&) noexcept = default;

    // The sealed memory file (close-on-exec).
    int Descriptor() const noexcept { return m_fd.Get(); }
    std::uint64_t Size() const noexcept { return m_size; }
    // The file starts with "#!": its interpreter reads it through /dev/fd, so the descriptor must
    // stay open across exec.
    bool IsScript() const noexcept { return m_script; }

    static const char* RefusalText(Refusal refusal);

private:
    VerifiedProgram(UniqueFd fd, std::uint64_t size, bool script)
        : m_fd(std::move(fd)), m_size(size), m_script(script) {}

    UniqueFd m_fd;
    std::uint64_t m_size = 0;
    bool m_script = false;
};

}  // namespace updsvc
