/*
 * Turns POST data and files into the bytes and content type of a request body. Without files the
 * data is passed through unchanged; with files, the data is split into fields and each field and
 * file becomes one multipart part, closed by a final boundary line. Failures are logged and give
 * an empty result, which is also what a request with nothing to post gives, without a log line.
 */
#include "script/services/QZWebPostBody.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QString>
#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/ZebUniqueFd.h"
#include "script/services/ZebServiceLog.h"

namespace {

// Each delimiter is "--" followed by the boundary named in kMultipartType, and the last one has a
// further "--". The three constants must change together, or the receiver cannot find the parts.
constexpr std::string_view kBoundaryLine = "--Part-Boundary\r\n";
constexpr std::string_view kClosingLine = "--Part-Boundary--\r\n";
constexpr const char* kMultipartType = "multipart/form-data; boundary=Part-Boundary";
constexpr const char* kFormType = "application/x-www-form-urlencoded";

// There is always at least one part, so callers may use front() unchecked: "a&&b" gives "a", ""
// and "b", and an empty text gives one empty part. The parts are views into text, which must
// outlive them.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// A name inside the double quotes of a Content-Disposition line, escaped as browsers do (CR, LF
// and the double quote as %0D, %0A and %22), so no name can end the quotes or the line.
std::string QuotedName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        switch (c) {
            case '"':
                out += "%22";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

enum class FileRead { kRead, kMissing, kTooLarge };

// Reads a whole regular file as it is (no text-mode rules), within the room left in the body.
FileRead ReadWholeFile(const QZString& path, std::size_t room, std::string& bytes) {
    // c_str() ends at the first NUL, so such a path would open a different file from the one it
    // names.
    if (path.ToStringView().find('\0') != std::string_view::npos) return FileRead::kMissing;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the type check below
    // then refuses it. O_NOCTTY keeps a terminal from becoming the controlling one.
    const ZebUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    // The check is made on the open descriptor, so it describes the very file that is read even if
    // the path is replaced meanwhile.
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return FileRead::kMissing;
    // The size is compared before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<unsigned long long>(info.st_size) > room) return FileRead::kTooLarge;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        // A signal interrupted the read before any byte arrived; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileRead::kMissing;
        if (n == 0) break;  // the file shrank while it was read
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return FileRead::kRead;
}

// "/a.b/pic" gives "pic", so a dot in a directory name is never taken for an extension. A path
// that ends in a slash gives an empty name.
std::string LastComponent(const QZString& path) {
    const std::string_view text = path.ToStringView();
    const std::size_t slash = text.find_last_of('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

}  // namespace

std::string QZWebPostBody::GetContentType(const QZString& fileName) {
    static const std::string kDefault = "application/octet-stream";
    const std::string name = LastComponent(fileName);
    // A name without a dot stops here, because the database can also match whole names such as
    // Makefile.
    if (name.find('.') == std::string::npos) return kDefault;
    const QMimeDatabase mimes;  // thread-safe
    const QMimeType type = mimes.mimeTypeForFile(
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return kDefault;
    return type.name().toStdString();
}

std::optional<QZWebPostBody::Body> QZWebPostBody::Build(const QZString& postData,
                                                        const QZWebFetchJob::Pairs& postFiles) {
    const std::string_view data = postData.ToStringView();
    if (data.empty() && postFiles.empty()) return std::nullopt;
    if (postFiles.empty()) {
        if (data.size() > kMaxBytes) {
            ZebServiceLogError("POST data is larger than %zu bytes", kMaxBytes);
            return std::nullopt;
        }
        return Body{kFormType, std::string(data)};
    }
    Body body{kMultipartType, std::string()};
    std::string& out = body.bytes;
    if (!data.empty()) {
        // "a=1&b" gives field a with "1" and field b with an empty value, while "a=1&" is refused
        // for its empty last piece. Values are copied as written, with no percent-decoding.
        for (std::string_view piece : SplitAt(data, '&')) {
            const std::vector<std::string_view> parts = SplitAt(piece, '=');
            // A name alone is a field with an empty value; an empty name or a second "=" is refused.
            if (parts.front().empty() || parts.size() > 2) {
                ZebServiceLogError("%s", "POST data seems malformed");
                return std::nullopt;
            }
            out += kBoundaryLine;
            out += "Content-Disposition: form-data; name=" + QuotedName(parts[0]) + "\r\n\r\n";
            if (parts.size() == 2) out += parts[1];
            out += "\r\n";
        }
    }
    for (const auto& [field, path] : postFiles) {
        std::string bytes;
        // The closing line's 19 bytes are counted in advance: with 100 bytes written, used is 119
        // and the file may take 67108864 - 119 = 67108745. The test for used > kMaxBytes comes
        // first because the unsigned subtraction would otherwise wrap to a huge room.
        const std::size_t used = out.size() + kClosingLine.size();
        const FileRead read =
            used > kMaxBytes ? FileRead::kTooLarge : ReadWholeFile(path, kMaxBytes - used, bytes);
        if (read == FileRead::kMissing) {
            ZebServiceLogError("POST file '%s' does not exist.", path.c_str());
            return std::nullopt;
        }
        if (read == FileRead::kTooLarge) {
            ZebServiceLogError("POST file '%s' makes the body larger than %zu bytes.", path.c_str(),
                               kMaxBytes);
            return std::nullopt;
        }
        out += kBoundaryLine;
        out += "Content-Disposition: form-data; name=" + QuotedName(field.ToStringView()) +
               "; filename=" + QuotedName(LastComponent(path)) + "\r\n";
        out += "Content-Type: " + GetContentType(path) + "\r\n\r\n";
        out += bytes;
        out += "\r\n";  // one line end closes the file's bytes; the next boundary line follows
    }
    out += kClosingLine;
    return body;
}
