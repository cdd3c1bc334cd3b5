#pragma once
// DiskFile: a FileStream over one descriptor of a regular file. Open refuses anything but a
// regular file without opening it (it never blocks on a FIFO, takes a terminal or wakes a
// device), which needs /proc, and refuses the files of kernel pseudo file systems (procfs, sysfs
// and the like) the same way; what it opens is opened non-blocking. Attach adopts a descriptor
// that is already open (the service's sealed copy of a program).
#include <string>

#include "updatesvc/sig/FileStream.h"
#include "updatesvc/util/UniqueFd.h"

namespace updsvc {

class DiskFile final : public FileStream {
public:
    DiskFile() = default;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    ~DiskFile() override = default;

    // Opens `path` read-only; false (errno set) when already open, when it cannot be opened,
    // when it is not a regular file, or (errno EPERM, PseudoFileSystem() names it) when it lies
    // on a kernel pseudo file system.
    bool Open(const std::string& path);
    // Takes over an open descriptor of a regular file; false (errno set) otherwise.
    bool Attach(UniqueFd fd);

    bool IsOpen() const noexcept { return m_fd.IsOpen(); }
    int Descriptor() const noexcept { return m_fd.Get(); }
    // Gives up the descriptor without closing it; the stream is closed afterwards.
    UniqueFd Detach();
    // After Open refused a file of a kernel pseudo file system: that file system's name; else
    // nullptr.
    const char* PseudoFileSystem() const noexcept { return m_pseudoFileSystem; }

    bool Read(void* buffer, std::size_t count, std::size_t& done) override;
    std::int64_t Seek(std::int64_t offset, Origin origin) override;
    void Close() override;

private:
    bool Adopt(UniqueFd fd);

    UniqueFd m_fd;
    std::int64_t m_position = 0;
    const char* m_pseudoFileSystem = nullptr;
};

}  // namespace updsvc
