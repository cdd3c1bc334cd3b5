#pragma once
// VerifiedProgram: a program file read exactly once into a sealed memory file whose signature
// was then checked. The sealed copy cannot change any more, so the bytes that were verified are
// the bytes that run: the launcher executes this descriptor, never the path again.
#include <cstdint>
#include <optional>
#include <string>

#include "updatesvc/sig/DsaPublicKey.h"
#include "updatesvc/util/UniqueFd.h"

namespace updsvc {

class VerifiedProgram {
public:
    enum class Refusal {
        NotAbsolute,  // a relative path would resolve against the service's folder
        CannotOpen,   // missing, unreadable, or not a regular file
        TooLarge,     // larger than the service's size cap
        CopyFailed,   // reading the file or making the sealed copy failed
        NoValidSignature,
    };

    struct Failure {
        Refusal refusal = Refusal::NoValidSignature;
        int error = 0;  // errno of a failed open or copy
    };

    // Reads `path` (absolute, a regular file of at most `maxBytes` bytes) into a sealed memory
    // file and verifies that copy with `key`; nothing, with the reason in `failure`, otherwise.
    static std::optional<VerifiedProgram> Load(const std::string& path, std::uint64_t maxBytes,
                                               Failure& failure,
                                               const DsaPublicKey& key = BuiltInPublicKey());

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
