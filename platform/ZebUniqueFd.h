#pragma once
// Stands in for the closing of a kernel handle (CloseHandle) where the engine holds a file
// descriptor: one owner per descriptor, which closes it exactly once, when the owner goes or is
// given another descriptor. Moves hand the descriptor over and leave the source empty; copies do
// not exist. Closing never changes errno, so a caller may still report why the call that was to
// give it a descriptor failed. An empty owner holds -1. Part of the Qt-free platform library, so
// the core, the platform stand-ins and their Qt adapters all hold descriptors the same way.
#include <unistd.h>

#include <cerrno>

class ZebUniqueFd {
public:
    ZebUniqueFd() noexcept = default;
    explicit ZebUniqueFd(int fd) noexcept : m_fd(fd < 0 ? -1 : fd) {}
    ZebUniqueFd(ZebUniqueFd&& other) noexcept : m_fd(other.Release()) {}
    ZebUniqueFd& operator=(ZebUniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    ZebUniqueFd(const ZebUniqueFd&) = delete;
    ZebUniqueFd& operator=(const ZebUniqueFd&) = delete;
    ~ZebUniqueFd() { Reset(); }

    int Get() const noexcept { return m_fd; }
    bool Valid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return Valid(); }

    // Gives the descriptor up without closing it; the owner is empty afterwards.
    [[nodiscard]] int Release() noexcept {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the descriptor held (if any) and takes `fd` in its place.
    void Reset(int fd = -1) noexcept {
        if (fd == m_fd) {
            return;
        }
        if (m_fd >= 0) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
        m_fd = fd < 0 ? -1 : fd;
    }

private:
    int m_fd = -1;
};
