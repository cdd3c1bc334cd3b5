/*
 * Makes the pictures, the error log capture and the small web server that the image tests use. The
 * PNG and GIF writers build their bytes in memory, with helpers for byte order and checksums, and
 * WriteTempFile puts such bytes on disk. LogCapture installs itself as log context and sink when
 * built and takes itself out when destroyed, so it has to outlive the code whose errors are
 * checked. The server binds and listens before its thread starts, and its destructor joins that
 * thread before closing the socket.
 */
#include "tests/render/gui/ImageTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QBuffer>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/QZString.h"
#include "tests/support/TestEnvironment.h"

namespace imagetest {

QByteArray PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, because a buffer has no file name to take it from.
    image.save(&buffer, "PNG");
    return bytes;
}

std::string WriteTempFile(const std::string& name, const QByteArray& bytes) {
    // A new folder per call lets several pictures share one name without overwriting each other.
    const std::string path = qztest::MakeTempDir("image") + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
    return path;
}

namespace {

// Low byte first, as GIF stores its numbers: 300 becomes 2C 01. Bits above the sixteenth are
// dropped.
void Append16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// High byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D.
void Append32Big(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t Crc32(const char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

QByteArray GifBytes(int width, int height, const std::vector<QRgb>& palette,
                    const std::vector<GifFrame>& frames, int loopCount) {
    QByteArray out("GIF89a");
    Append16(out, width);
    Append16(out, height);
    // The low three bits hold n for a table of 2^(n+1) entries, so 6 means 128, and the loop below
    // has to write exactly that many.
    out.append(static_cast<char>(0x80 | 6));  // a global table of 128 colours
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < 128; ++i) {
        // A short palette is padded with black; entries past the 128th are ignored.
        const QRgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    if (loopCount >= 0) {
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        Append16(out, loopCount);
        out.append('\0');
    }
    for (const GifFrame& frame : frames) {
        if (frame.delay >= 0) {
            // The length is passed because the block ends in a zero byte, which would otherwise
            // end the string early. A delay of 0 still gets a block, which keeps it distinct from
            // -1.
            out.append("\x21\xF9\x04\x00", 4);
            Append16(out, frame.delay);
            out.append("\x00\x00", 2);
        }
        out.append('\x2C');
        Append16(out, 0);
        Append16(out, 0);
        Append16(out, frame.width > 0 ? frame.width : width);
        Append16(out, frame.height > 0 ? frame.height : height);
        out.append('\0');
        // Code size 7: codes are 8 bits, one per byte, and a clear code every 100 pixels keeps the
        // decoder's table (and with it the code width) from growing.
        out.append('\x07');
        QByteArray codes;
        // With code size 7, codes 0 to 127 are pixels, 0x80 clears the table and 0x81 ends the
        // data. After a clear the first free entry is 130; 100 pixels add 99 entries, up to 228,
        // below the 256 at which codes would widen.
        codes.append('\x80');
        int run = 0;
        for (int index : frame.indices) {
            // The mask keeps an index from turning into a clear or end code: 128 would be written
            // as 0.
            codes.append(static_cast<char>(index & 0x7F));
            if (++run == 100) {
                codes.append('\x80');
                run = 0;
            }
        }
        codes.append('\x81');
        // Image data goes out in blocks of at most 255 bytes, each led by its length, and a zero
        // length ends them. A 4 by 4 frame needs 1 + 16 + 1 = 18 codes, so one block.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const qsizetype length = std::min<qsizetype>(255, codes.size() - at);
            out.append(static_cast<char>(length));
            out.append(codes.mid(at, length));
        }
        out.append('\0');
    }
    out.append('\x3B');
    return out;
}

// The size sets just the number of pixels. The frame's own width and height stay 0, so it has to
// match the screen size given to GifBytes.
GifFrame SolidFrame(int width, int height, int index, int delay) {
    return GifFrame{std::vector<int>(static_cast<std::size_t>(width * height), index), delay};
}

QByteArray PngWithClaimedSize(std::uint32_t width, std::uint32_t height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header("IHDR");
    Append32Big(header, width);
    Append32Big(header, height);
    header.append("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    // The length counts the 13 data bytes (4 + 4 + 5), while the checksum also covers the four
    // letters of the type.
    Append32Big(png, 13);
    png.append(header);
    Append32Big(png, Crc32(header.constData(), static_cast<std::size_t>(header.size())));
    // A scrap of compressed data, then the end.
    const QByteArray data("IDAT\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 13);
    Append32Big(png, static_cast<std::uint32_t>(data.size() - 4));
    png.append(data);
    Append32Big(png, Crc32(data.constData(), static_cast<std::size_t>(data.size())));
    Append32Big(png, 0);
    png.append("IEND", 4);
    Append32Big(png, Crc32("IEND", 4));
    return png;
}

LogCapture::LogCapture() : m_previousContext(&ZebGetLogContext()) {
    ZebSetLogContext(this);
    ZebSetLogSink(this);
}

LogCapture::~LogCapture() {
    // The sink goes back to none, not to an earlier one, so captures must not be nested.
    ZebSetLogSink(nullptr);
    ZebSetLogContext(m_previousContext);
}

void LogCapture::PrintError(const CStringW& text) { errors.push_back(QZString(text).ToStdString()); }

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, Answer> answers)
    : m_answers(std::move(answers)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind picks a free one and getsockname reads it back. On failure no
    // thread starts and IsListening is false.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_listener >= 0) ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    m_stop = true;
    // The thread sees the flag after its 50 ms poll at the latest when idle. Joining comes first,
    // so that it does not poll a closed socket.
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) ::close(m_listener);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Thread: the server's own; it touches only the answer table (read-only) and its counters.
void LoopbackHttpServer::Serve() {
    while (!m_stop) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::string request;
        char chunk[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 2000) <= 0) break;
            const ssize_t n = ::read(connection, chunk, sizeof chunk);
            if (n <= 0) break;
            request.append(chunk, static_cast<std::size_t>(n));
        }
        // Counted before the reply goes out, so a client that has its answer finds its request in
        // the count.
        ++m_requests;
        const std::size_t start = request.find(' ');
        // The path lies between the first two spaces: "GET /ok HTTP/1.1" gives "/ok". A request
        // without them gets an empty path.
        const std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
        const std::string path = end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
        const auto found = m_answers.find(path);
        const Answer answer = found != m_answers.end() ? found->second : Answer{404, QByteArray("not here")};
        std::string reply = "HTTP/1.1 " + std::to_string(answer.status) +
                            " Whatever\r\nContent-Length: " + std::to_string(answer.body.size()) +
                            "\r\nConnection: close\r\n\r\n";
        reply.append(answer.body.constData(), static_cast<std::size_t>(answer.body.size()));
        for (std::size_t sent = 0; sent < reply.size();) {
            // One send may take just part of the reply, and MSG_NOSIGNAL turns a client that hung
            // up into an error instead of a SIGPIPE that ends the process.
            const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(connection);
    }
}

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, the same as a folder without matches.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

}  // namespace imagetest
