#pragma once
// FileStream: the read-only file interface the signature check reads through. Sizes and
// positions are 64-bit, so files of 2 GiB and more are measured correctly.
#include <cstddef>
#include <cstdint>

namespace updsvc {

class FileStream {
public:
    enum class Origin { Begin, Current, End };

    virtual ~FileStream() = default;

    // Reads up to `count` bytes at the current position; `done` is fewer than `count` only at the
    // end of the file. False on a read error or when the stream is not open.
    virtual bool Read(void* buffer, std::size_t count, std::size_t& done) = 0;
    // Moves the position; answers the new position, or -1 when the move is not possible.
    virtual std::int64_t Seek(std::int64_t offset, Origin origin) = 0;
    virtual void Close() = 0;
    // The size measured when the stream was opened.
    virtual std::uint64_t Size() const { return m_size; }

protected:
    std::uint64_t m_size = 0;
};

}  // namespace updsvc
