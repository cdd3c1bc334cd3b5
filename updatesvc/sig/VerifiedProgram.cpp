#include "updatesvc/sig/VerifiedProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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
// From this size on the digest is computed on a helper thread while the copy goes on, with this
// many chunk buffers between the two.
constexpr std::uint64_t kBackgroundDigestBytes = 4 * 1024 * 1024;
constexpr std::size_t kCopyBuffers = 4;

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

bool IsReadable(int fd) {
    if (fd < 0) return false;
    struct pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool EndsWithBinaryMagic(int fd, std::uint64_t size) {
    if (size < kBinaryTrailerBytes) return false;
    char magic[sizeof kBinaryMagic];
    return ::pread(fd, magic, sizeof magic, static_cast<off_t>(size - sizeof magic)) ==
               static_cast<ssize_t>(sizeof magic) &&
           std::memcmp(magic, kBinaryMagic, sizeof magic) == 0;
}

// MD5 of the chunks handed to it, in order. With a helper thread, chunks are digested while the
// connection worker goes on copying the following ones into the sealed file; the worker hands a
// chunk over (Submit) and reuses its buffer only once WaitFor says it has been digested. Without
// a helper (small files, or no thread to be had) Submit digests at once.
class ChunkDigest {
public:
    explicit ChunkDigest(bool background) {
        if (!background) return;
        try {
            m_thread = std::thread([this] { Run(); });  // the helper thread
        } catch (const std::system_error&) {}
    }
    ChunkDigest(const ChunkDigest&) = delete;
    ChunkDigest& operator=(const ChunkDigest&) = delete;
    ~ChunkDigest() {
        if (!m_thread.joinable()) return;
        WaitFor(m_submitted);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    bool InBackground() const { return m_thread.joinable(); }

    // Chunk number m_submitted; `size` may be 0 (a chunk with nothing to digest).
    void Submit(const std::uint8_t* data, std::size_t size) {
        m_bytes += size;
        if (!m_thread.joinable()) {
            m_md5.Update(data, size);
            ++m_submitted;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back({data, size});
            ++m_submitted;
        }
        m_changed.notify_all();
    }

    // Returns once the first `count` chunks are digested.
    void WaitFor(std::uint64_t count) {
        if (!m_thread.joinable()) return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this, count] { return m_digested >= count; });
    }

    std::uint64_t Bytes() const { return m_bytes; }

    Digest Finish() {
        WaitFor(m_submitted);
        Digest digest{};
        m_md5.Final(digest.data());
        return digest;
    }

private:
    struct Chunk {
        const std::uint8_t* data;
        std::size_t size;
    };

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_quit; });
            if (m_queue.empty()) return;
            const Chunk chunk = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            m_md5.Update(chunk.data, chunk.size);
            lock.lock();
            ++m_digested;
            m_changed.notify_all();
        }
    }

    CryptoPP::Weak::MD5 m_md5;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_submitted = 0;  // written by the worker only
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_queue;
    std::uint64_t m_digested = 0;
    bool m_quit = false;
    std::thread m_thread;
};

}  // namespace

const char* VerifiedProgram::RefusalText(Refusal refusal) {
    switch (refusal) {
        case Refusal::NotAbsolute:
            return "the path is not absolute";
        case Refusal::CannotOpen:
            return "the file cannot be opened as a regular file";
        case Refusal::PseudoFile:
            return "the file lies on a kernel pseudo file system";
        case Refusal::TooLarge:
            return "the file is larger than the size limit";
        case Refusal::CopyFailed:
            return "the file cannot be read";
        case Refusal::TimedOut:
            return "reading the file took too long";
        case Refusal::Stopped:
            return "the service is stopping";
        case Refusal::OverBudget:
            return "the copy would exceed the memory allowed for copies in flight";
        case Refusal::NoValidSignature:
            return "the file carries no valid signature";
    }
    return "refused";
}

std::optional<VerifiedProgram> VerifiedProgram::Load(const std::string& path, const Limits& limits,
                                                     Failure& failure, const DsaPublicKey& key) {
    auto refuse = [&failure](Refusal why, int error) -> std::optional<VerifiedProgram> {
        failure.refusal = why;
        failure.error = error;
        return std::nullopt;
    };
    failure.fileSystem = nullptr;
    if (path.empty() || path.front() != '/') return refuse(Refusal::NotAbsolute, 0);
    const std::uint64_t maxBytes = limits.maxBytes;

    DiskFile source;
    if (!source.Open(path)) {
        const int error = errno;
        failure.fileSystem = source.PseudoFileSystem();
        return refuse(failure.fileSystem ? Refusal::PseudoFile : Refusal::CannotOpen, error);
    }
    const std::uint64_t expected = source.Size();
    if (expected > maxBytes) return refuse(Refusal::TooLarge, EFBIG);
    // The whole copy stays in memory until the program has ended, also for a sparse file that
    // takes no room on disk: its size is asked for before anything is copied.
    auto allow = [&limits](std::uint64_t bytes) {
        return !limits.allowance || limits.allowance->Reserve(bytes);
    };
    if (!allow(expected)) return refuse(Refusal::OverBudget, ENOMEM);

    UniqueFd copy = CreateMemoryFile();
    if (!copy) return refuse(Refusal::CopyFailed, errno);

    // Programs mostly carry the binary trailer: when the file ends in its magic now, the signed
    // part is digested on the way into the copy. The copy decides in the end; when it does not
    // bear the guess out, its signed part is digested again from the copy itself.
    const bool guessBinary = EndsWithBinaryMagic(source.Descriptor(), expected);
    const std::uint64_t guessedLength = guessBinary ? expected - kBinaryTrailerBytes : 0;

    // With a helper, a few buffers let the copy run ahead of the digest by as many chunks.
    const std::size_t chunkSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(kCopyChunk, std::max<std::uint64_t>(expected + 1, 4096)));
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
    ChunkDigest digest(guessBinary && guessedLength >= kBackgroundDigestBytes);
    const std::size_t bufferCount = digest.InBackground() ? kCopyBuffers : 1;
    for (std::size_t i = 0; i < bufferCount; ++i)
        buffers.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize));

    // The size measured at open is only a hint: the file may still grow, so the copy stops at
    // the cap whatever the file does. A file that reads slowly must not hold the worker either:
    // the stop event and the deadline are looked at before every read.
    std::optional<Refusal> interrupted;
    auto readChunk = [&](std::uint8_t* buffer, std::size_t& done) {
        if (IsReadable(limits.stopFd)) {
            interrupted = Refusal::Stopped;
            errno = ECANCELED;
        } else if (std::chrono::steady_clock::now() >= limits.deadline) {
            interrupted = Refusal::TimedOut;
            errno = ETIMEDOUT;
        } else if (source.Read(buffer, chunkSize, done)) {
            return true;
        }
        return false;
    };
    std::uint64_t copied = 0;
    std::uint8_t head[2] = {0, 0};
    std::size_t done = 0;
    if (!readChunk(buffers[0].get(), done)) return refuse(interrupted.value_or(Refusal::CopyFailed), errno);
    if (done >= 2) {
        head[0] = buffers[0][0];
        head[1] = buffers[0][1];
    }
    for (std::uint64_t index = 0; done > 0; ++index) {
        if (copied + done > maxBytes) return refuse(Refusal::TooLarge, EFBIG);
        if (!allow(copied + done)) return refuse(Refusal::OverBudget, ENOMEM);  // the file grew
        const std::uint8_t* chunk = buffers[index % bufferCount].get();
        const std::uint64_t toDigest =
            copied < guessedLength ? std::min<std::uint64_t>(done, guessedLength - copied) : 0;
        digest.Submit(chunk, static_cast<std::size_t>(toDigest));
        if (!WriteAll(copy.Get(), chunk, done)) return refuse(Refusal::CopyFailed, errno);
        copied += done;
        if (done < chunkSize) break;  // the end of the file
        // The next buffer last held chunk index + 1 - bufferCount, which must be digested.
        if (index + 1 >= bufferCount) digest.WaitFor(index + 2 - bufferCount);
        if (!readChunk(buffers[(index + 1) % bufferCount].get(), done))
            return refuse(interrupted.value_or(Refusal::CopyFailed), errno);
    }
    source.Close();

    if (::fcntl(copy.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return refuse(Refusal::CopyFailed, errno);

    DiskFile sealed;
    if (!sealed.Attach(std::move(copy))) return refuse(Refusal::CopyFailed, errno);
    if (sealed.Size() != copied) return refuse(Refusal::CopyFailed, EIO);

    Signature signature{};
    SignatureKind kind = SignatureKind::Binary;
    std::uint64_t signedLength = 0;
    if (!LocateSignature(sealed, signature, kind, signedLength)) return refuse(Refusal::NoValidSignature, 0);
    Digest signedDigest{};
    if (guessBinary && kind == SignatureKind::Binary && signedLength == guessedLength &&
        digest.Bytes() == guessedLength) {
        signedDigest = digest.Finish();
    } else if (!DigestSignedPart(sealed, kind, signedLength, signedDigest)) {
        return refuse(Refusal::CopyFailed, EIO);
    }
    if (!VerifyDsaSignature(signedDigest, signature.data(), signature.size(), key))
        return refuse(Refusal::NoValidSignature, 0);

    const bool script = copied >= 2 && head[0] == '#' && head[1] == '!';
    return VerifiedProgram(sealed.Detach(), copied, script);
}

}  // namespace updsvc
