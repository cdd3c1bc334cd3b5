#include "updatesvc/sig/DiskFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "updatesvc/sig/PseudoFileSystem.h"

namespace updsvc {

bool DiskFile::Open(const std::string& path) {
    if (IsOpen()) {
        errno = EBUSY;
        return false;
    }
    m_pseudoFileSystem = nullptr;
    // Opening a device or a FIFO can act by itself (a watchdog arms, a tape rewinds, a FIFO's
    // waiting writer goes on), so the path is first only looked up (O_PATH opens nothing), and
    // only a regular file is then opened for reading, through that very lookup so no other
    // file can take its place in between.
    UniqueFd where(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!where) return false;
    struct stat st {};
    if (::fstat(where.Get(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // The kernel makes up the content of a pseudo file system's files as they are read: a read
    // may wait for ever or take the data away from other readers (the kernel log does both).
    struct statfs fs {};
    if (::fstatfs(where.Get(), &fs) != 0) return false;
    if (const char* pseudo = PseudoFileSystemName(fs.f_type)) {
        m_pseudoFileSystem = pseudo;
        errno = EPERM;
        return false;
    }
    // Non-blocking: a file whose reads would wait answers EAGAIN at once instead.
    const std::string reopen = "/proc/self/fd/" + std::to_string(where.Get());
    UniqueFd fd(::open(reopen.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat opened {};
    if (!fd || ::fstat(fd.Get(), &opened) != 0) return false;
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        errno = ESTALE;
        return false;
    }
    return Adopt(std::move(fd));
}

bool DiskFile::Attach(UniqueFd fd) {
    if (IsOpen()) {
        errno = EBUSY;
        return false;
    }
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0) {
        if (!fd) errno = EBADF;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    return Adopt(std::move(fd));
}

bool DiskFile::Adopt(UniqueFd fd) {
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return false;
    off_t start = ::lseek(fd.Get(), 0, SEEK_SET);
    if (start != 0) return false;
    m_fd = std::move(fd);
    m_size = static_cast<std::uint64_t>(st.st_size);
    m_position = 0;
    return true;
}

UniqueFd DiskFile::Detach() {
    UniqueFd fd = std::move(m_fd);
    m_size = 0;
    m_position = 0;
    return fd;
}

bool DiskFile::Read(void* buffer, std::size_t count, std::size_t& done) {
    done = 0;
    if (!IsOpen()) {
        errno = EBADF;
        return false;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(m_fd.Get(), out + done, count - done, m_position);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        m_position += n;
    }
    return true;
}

std::int64_t DiskFile::Seek(std::int64_t offset, Origin origin) {
    if (!IsOpen()) return -1;
    std::int64_t base = 0;
    switch (origin) {
        case Origin::Begin:
            base = 0;
            break;
        case Origin::Current:
            base = m_position;
            break;
        case Origin::End:
            base = static_cast<std::int64_t>(m_size);
            break;
    }
    std::int64_t target = base + offset;
    if (target < 0) return -1;
    m_position = target;
    return m_position;
}

void DiskFile::Close() {
    m_fd.Reset();
    m_size = 0;
    m_position = 0;
}

}  // namespace updsvc
