#include "updatesvc/sig/VerifiedProgram.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "updatesvc/sig/DiskFile.h"
#include "updatesvc/sig/SignatureCheck.h"

namespace updsvc {
namespace {

// Newer kernels may refuse to execute a memory file not created as executable; the headers of
// older systems do not know the flag, and older kernels reject it (then it is not needed).
#ifndef MFD_EXEC
constexpr unsigned kMfdExec = 0x0010U;
#else
constexpr unsigned kMfdExec = MFD_EXEC;
#endif

constexpr std::size_t kCopyChunk = 1024 * 1024;

UniqueFd CreateMemoryFile() {
    const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
    UniqueFd fd(::memfd_create("tovUpdSv-program", flags | kMfdExec));
    if (!fd && errno == EINVAL) fd.Reset(::memfd_create("tovUpdSv-program", flags));
    return fd;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

const char* VerifiedProgram::RefusalText(Refusal refusal) {
    switch (refusal) {
        case Refusal::NotAbsolute: return "the path is not absolute";
        case Refusal::CannotOpen: return "the file cannot be opened as a regular file";
        case Refusal::TooLarge: return "the file is larger than the size limit";
        case Refusal::CopyFailed: return "the file cannot be read";
        case Refusal::NoValidSignature: return "the file carries no valid signature";
    }
    return "refused";
}

std::optional<VerifiedProgram> VerifiedProgram::Load(const std::string& path,
                                                     std::uint64_t maxBytes, Failure& failure,
                                                     const DsaPublicKey& key) {
    auto refuse = [&failure](Refusal why, int error) -> std::optional<VerifiedProgram> {
        failure.refusal = why;
        failure.error = error;
        return std::nullopt;
    };
    if (path.empty() || path.front() != '/') return refuse(Refusal::NotAbsolute, 0);

    DiskFile source;
    if (!source.Open(path)) return refuse(Refusal::CannotOpen, errno);
    if (source.Size() > maxBytes) return refuse(Refusal::TooLarge, EFBIG);

    UniqueFd copy = CreateMemoryFile();
    if (!copy) return refuse(Refusal::CopyFailed, errno);

    // The size measured at open is only a hint: the file may still grow, so the copy stops at
    // the cap whatever the file does.
    std::vector<std::uint8_t> chunk(kCopyChunk);
    std::uint64_t copied = 0;
    std::uint8_t head[2] = {0, 0};
    for (;;) {
        std::size_t done = 0;
        if (!source.Read(chunk.data(), chunk.size(), done)) return refuse(Refusal::CopyFailed, errno);
        if (done == 0) break;
        if (copied + done > maxBytes) return refuse(Refusal::TooLarge, EFBIG);
        if (copied == 0 && done >= 2) {
            head[0] = chunk[0];
            head[1] = chunk[1];
        }
        if (!WriteAll(copy.Get(), chunk.data(), done)) return refuse(Refusal::CopyFailed, errno);
        copied += done;
        if (done < chunk.size()) break;
    }
    source.Close();

    if (::fcntl(copy.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return refuse(Refusal::CopyFailed, errno);

    DiskFile sealed;
    if (!sealed.Attach(std::move(copy))) return refuse(Refusal::CopyFailed, errno);
    if (sealed.Size() != copied) return refuse(Refusal::CopyFailed, EIO);
    if (!VerifyStreamSignature(sealed, key)) return refuse(Refusal::NoValidSignature, 0);

    const bool script = copied >= 2 && head[0] == '#' && head[1] == '!';
    return VerifiedProgram(sealed.Detach(), copied, script);
}

}  // namespace updsvc
