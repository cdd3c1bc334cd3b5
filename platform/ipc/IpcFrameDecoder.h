#pragma once
// Turns the byte stream of one connection back into frames, checking each on arrival: a wrong magic
// or version, an unknown frame type or a payload above the cap is an error that ends the stream (the
// connection is then closed); a payload that is not UTF-8 is reported on the frame, which the
// connection drops. Bytes may arrive in any split.
#include <cstddef>
#include <string>

#include "platform/ipc/IpcFrame.h"

namespace qz {

class IpcFrameDecoder {
public:
    enum class Status { NeedMore, Frame, Error };
    enum class Error { None, BadMagic, BadVersion, BadType, TooLarge };

    void Feed(const char* data, std::size_t size);
    // The next whole frame, if one has arrived. Once an error is found, every call returns Error.
    Status Next(IpcFrame& out);

    Error GetError() const { return m_error; }
    static const char* ErrorText(Error error);
    std::size_t Buffered() const { return m_buffer.size() - m_offset; }
    // Gives the buffer's storage back when nothing is buffered and it has grown beyond `keep` bytes.
    void ReleaseSpareRoom(std::size_t keep);

private:
    std::string m_buffer;
    std::size_t m_offset = 0;
    Error m_error = Error::None;
};

}  // namespace qz
