#include "updatesvc/sig/VerifiedProgram.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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
// From this size on the digest is computed on a helper thread while the chunk is copied.
constexpr std::uint64_t kBackgroundDigestBytes = 4 * 1024 * 1024;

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

bool EndsWithBinaryMagic(int fd, std::uint64_t size) {
    if (size < kBinaryTrailerBytes) return false;
    char magic[sizeof kBinaryMagic];
    return ::pread(fd, magic, sizeof magic, static_cast<off_t>(size - sizeof magic)) ==
               static_cast<ssize_t>(sizeof magic) &&
           std::memcmp(magic, kBinaryMagic, sizeof magic) == 0;
}

// MD5 of the chunks handed to it, in order. With a helper thread, a chunk is digested while the
// connection worker copies the same chunk into the sealed file; the worker hands over a chunk
// (Submit) and does not touch the buffer again until Wait has returned. Without one (small files,
// or no thread to be had) Submit digests at once.
class ChunkDigest {
public:
    explicit ChunkDigest(bool background) {
        if (!background) return;
        try {
            m_thread = std::thread([this] { Run(); });  // the helper thread
        } catch (const std::system_error&) {
        }
    }
    ChunkDigest(const ChunkDigest&) = delete;
    ChunkDigest& operator=(const ChunkDigest&) = delete;
    ~ChunkDigest() {
        if (!m_thread.joinable()) return;
        Wait();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void Submit(const std::uint8_t* data, std::size_t size) {
        m_bytes += size;
        if (!m_thread.joinable()) {
            m_md5.Update(data, size);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_data = data;
            m_size = size;
            m_pending = true;
        }
        m_changed.notify_all();
    }

    void Wait() {
        if (!m_thread.joinable()) return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pending; });
    }

    std::uint64_t Bytes() const { return m_bytes; }

    Digest Finish() {
        Wait();
        Digest digest{};
        m_md5.Final(digest.data());
        return digest;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_pending || m_quit; });
            if (m_quit) return;
            const std::uint8_t* data = m_data;
            const std::size_t size = m_size;
            lock.unlock();
            m_md5.Update(data, size);
            lock.lock();
            m_pending = false;
            m_changed.notify_all();
        }
    }

    CryptoPP::Weak::MD5 m_md5;
    std::uint64_t m_bytes = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_pending = false;
    bool m_quit = false;
    std::thread m_thread;
};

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
    const std::uint64_t expected = source.Size();
    if (expected > maxBytes) return refuse(Refusal::TooLarge, EFBIG);

    UniqueFd copy = CreateMemoryFile();
    if (!copy) return refuse(Refusal::CopyFailed, errno);

    // Programs mostly carry the binary trailer: when the file ends in its magic now, the signed
    // part is digested on the way into the copy. The copy decides in the end; when it does not
    // bear the guess out, its signed part is digested again from the copy itself.
    const bool guessBinary = EndsWithBinaryMagic(source.Descriptor(), expected);
    const std::uint64_t guessedLength = guessBinary ? expected - kBinaryTrailerBytes : 0;

    // Two buffers: while the helper digests one chunk, the worker copies it and reads the next.
    const std::size_t chunkSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(kCopyChunk, std::max<std::uint64_t>(expected + 1, 4096)));
    const bool background = guessBinary && guessedLength >= kBackgroundDigestBytes;
    std::unique_ptr<std::uint8_t[]> buffers[2] = {
        std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize),
        background ? std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize) : nullptr};
    ChunkDigest digest(background);

    // The size measured at open is only a hint: the file may still grow, so the copy stops at
    // the cap whatever the file does.
    std::uint64_t copied = 0;
    std::uint8_t head[2] = {0, 0};
    std::size_t current = 0;
    std::size_t done = 0;
    if (!source.Read(buffers[0].get(), chunkSize, done)) return refuse(Refusal::CopyFailed, errno);
    if (done >= 2) {
        head[0] = buffers[0][0];
        head[1] = buffers[0][1];
    }
    while (done > 0) {
        if (copied + done > maxBytes) return refuse(Refusal::TooLarge, EFBIG);
        std::uint8_t* chunk = buffers[current].get();
        if (copied < guessedLength)
            digest.Submit(chunk, static_cast<std::size_t>(std::min<std::uint64_t>(done, guessedLength - copied)));
        const bool last = done < chunkSize;
        bool ok = WriteAll(copy.Get(), chunk, done);
        int error = errno;
        copied += done;
        std::size_t next = 0;
        const std::size_t other = background ? 1 - current : current;
        if (ok && !last) {
            if (other == current) digest.Wait();  // one buffer: it must be free before reading
            ok = source.Read(buffers[other].get(), chunkSize, next);
            error = errno;
        }
        digest.Wait();
        if (!ok) return refuse(Refusal::CopyFailed, error);
        current = other;
        done = next;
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
    if (!LocateSignature(sealed, signature, kind, signedLength))
        return refuse(Refusal::NoValidSignature, 0);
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
