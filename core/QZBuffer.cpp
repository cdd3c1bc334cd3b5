#include "core/QZBuffer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/QZString.h"
#include "platform/ZebUniqueFd.h"

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

// True when p lies inside [begin, begin + size).
bool PointsInto(const void* p, const unsigned char* begin, int size) noexcept {
    if (begin == nullptr || p == nullptr) {
        return false;
    }
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto first = reinterpret_cast<std::uintptr_t>(begin);
    return address >= first && address < first + static_cast<std::uintptr_t>(size);
}

// Text-mode reading in place: the bytes end at the first Ctrl+Z and every CR LF pair becomes LF.
// Returns the new length. Both searches go through memchr; the bytes between two CRs move once.
std::size_t ApplyTextMode(unsigned char* data, std::size_t size) noexcept {
    if (const void* stop = std::memchr(data, kCtrlZ, size)) {
        size = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - data);
    }
    unsigned char* const end = data + size;
    auto* cr = static_cast<unsigned char*>(std::memchr(data, '\r', size));
    if (cr == nullptr) {
        return size;
    }
    unsigned char* out = cr;       // where the next kept byte goes
    const unsigned char* in = cr;  // the first byte not yet placed
    while (cr != nullptr) {
        // [in, cr) stay; the CR itself goes only when an LF follows it.
        const bool pair = cr + 1 < end && cr[1] == '\n';
        const std::size_t keep = static_cast<std::size_t>((pair ? cr : cr + 1) - in);
        if (out != in) {
            std::memmove(out, in, keep);
        }
        out += keep;
        in = cr + 1;
        cr = in < end
                 ? static_cast<unsigned char*>(std::memchr(cr + 1, '\r', static_cast<std::size_t>(end - in)))
                 : nullptr;
    }
    const std::size_t tail = static_cast<std::size_t>(end - in);
    if (out != in) {
        std::memmove(out, in, tail);
    }
    return static_cast<std::size_t>(out - data) + tail;
}

}  // namespace

QZBuffer::QZBuffer(int n) { SetLength(n); }

QZBuffer::QZBuffer(const QZBuffer& other) {
    if (other.m_length > 0) {
        m_data = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(other.m_length));
        std::memcpy(m_data.get(), other.m_data.get(), static_cast<size_t>(other.m_length));
        m_length = other.m_length;
        m_capacity = other.m_length;
    }
}

QZBuffer::QZBuffer(QZBuffer&& other) noexcept
    : m_length(other.m_length), m_capacity(other.m_capacity), m_data(std::move(other.m_data)) {
    other.m_length = 0;
    other.m_capacity = 0;
}

QZBuffer& QZBuffer::operator=(const QZBuffer& other) {
    if (this != &other) {
        QZBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

QZBuffer& QZBuffer::operator=(QZBuffer&& other) noexcept {
    if (this != &other) {
        m_data = std::move(other.m_data);
        m_length = other.m_length;
        m_capacity = other.m_capacity;
        other.m_length = 0;
        other.m_capacity = 0;
    }
    return *this;
}

QZBuffer::~QZBuffer() = default;

void QZBuffer::Reallocate(int capacity) {
    auto block = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(capacity));
    if (m_length > 0) {
        std::memcpy(block.get(), m_data.get(), static_cast<size_t>(std::min(m_length, capacity)));
    }
    m_data = std::move(block);
    m_capacity = capacity;
}

void QZBuffer::Reserve(int capacity) {
    if (capacity > m_capacity) {
        Reallocate(capacity);
    }
}

unsigned char* QZBuffer::SetLengthSlow(int n) {
    if (n <= 0) {
        Clear();
        return nullptr;
    }
    if (!m_data) {
        // The first block keeps spare room so that short texts grow without reallocating.
        Reallocate(n <= INT_MAX - kGrowthSlack ? n + kGrowthSlack : n);
    } else if (n > m_capacity) {
        // Geometric growth: appending in a loop reallocates O(log n) times.
        long long wanted = std::max<long long>(static_cast<long long>(n) + kGrowthSlack,
                                               static_cast<long long>(m_capacity) * 2);
        Reallocate(static_cast<int>(std::min<long long>(wanted, INT_MAX)));
    }
    m_length = n;
    return m_data.get();
}

unsigned char* QZBuffer::At(int i) {
    if (!m_data || i < 0 || i >= m_length) {
        throw OutOfRange{};
    }
    return m_data.get() + i;
}

const unsigned char* QZBuffer::At(int i) const {
    if (!m_data || i < 0 || i >= m_length) {
        throw OutOfRange{};
    }
    return m_data.get() + i;
}

void QZBuffer::Append(const void* p, int n) {
    if (p == nullptr || n <= 0) {
        return;
    }
    if (n > INT_MAX - m_length) {
        throw std::bad_alloc();
    }
    // The source may lie in our own block, which SetLength may replace: remember its offset.
    const bool own = PointsInto(p, m_data.get(), m_capacity);
    const std::ptrdiff_t offset = own ? static_cast<const unsigned char*>(p) - m_data.get() : 0;
    const int old = m_length;
    SetLength(old + n);
    const void* source = own ? m_data.get() + offset : p;
    std::memmove(m_data.get() + old, source, static_cast<size_t>(n));
}

void QZBuffer::Append(const char* text) {
    if (text == nullptr) {
        return;
    }
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(INT_MAX)) {
        throw std::bad_alloc();
    }
    Append(text, static_cast<int>(n));
}

void QZBuffer::Append(const QZBuffer& other) { Append(other.m_data.get(), other.m_length); }

QZBuffer& QZBuffer::operator+=(const QZBuffer& other) {
    Append(other);
    return *this;
}

void QZBuffer::AppendByte(unsigned char b) { Append(&b, 1); }

int QZBuffer::Assign(const void* p, int n) {
    if (n <= 0 || p == nullptr) {
        Clear();
        return 0;
    }
    if (PointsInto(p, m_data.get(), m_capacity)) {
        // Assigning part of ourselves: the bytes move to the front of the same block.
        const std::ptrdiff_t offset = static_cast<const unsigned char*>(p) - m_data.get();
        if (n <= m_capacity - offset) {
            std::memmove(m_data.get(), m_data.get() + offset, static_cast<size_t>(n));
            m_length = n;
            return n;
        }
        QZBuffer copy;
        copy.Assign(p, n);
        *this = std::move(copy);
        return n;
    }
    SetLength(n);
    std::memcpy(m_data.get(), p, static_cast<size_t>(n));
    return n;
}

void QZBuffer::Delete(int pos, int n) {
    if (pos < 0 || pos >= m_length || n <= 0) {
        return;
    }
    if (pos == 0 && n >= m_length) {
        Clear();
        return;
    }
    const int removed = std::min(n, m_length - pos);
    std::memmove(m_data.get() + pos, m_data.get() + pos + removed,
                 static_cast<size_t>(m_length - pos - removed));
    m_length -= removed;
}

void QZBuffer::Replace(int pos, int n, const void* p, int m) {
    if (pos < 0 || n < 0 || pos > m_length || n > m_length - pos) {
        throw OutOfRange{};
    }
    if (p == nullptr || m < 0) {
        m = 0;
    }
    // A source inside our own block would move under the shift below; take a copy first.
    QZBuffer copy;
    const unsigned char* source = static_cast<const unsigned char*>(p);
    if (m > 0 && PointsInto(p, m_data.get(), m_capacity)) {
        copy.Assign(p, m);
        source = copy.GetData();
    }
    const int tail = m_length - pos - n;
    if (m > n) {
        const int grow = m - n;
        if (grow > INT_MAX - m_length) {
            throw std::bad_alloc();
        }
        SetLength(m_length + grow);
    } else if (m < n && m_length - (n - m) == 0) {
        Clear();
        return;
    }
    if (tail > 0 && m != n) {
        std::memmove(m_data.get() + pos + m, m_data.get() + pos + n, static_cast<size_t>(tail));
    }
    if (m > 0) {
        std::memcpy(m_data.get() + pos, source, static_cast<size_t>(m));
    }
    m_length = pos + m + tail;
}

bool QZBuffer::SwapBytePairs() {
    if (m_length <= 0 || (m_length % 2) != 0) {
        return false;
    }
    for (int i = 0; i < m_length; i += 2) {
        std::swap(m_data[static_cast<size_t>(i)], m_data[static_cast<size_t>(i) + 1]);
    }
    return true;
}

QZBuffer QZBuffer::ToHex() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QZBuffer hex;
    if (m_length <= 0) {
        return hex;
    }
    if (m_length > INT_MAX / 2) {
        throw std::bad_alloc();
    }
    unsigned char* out = hex.SetLength(m_length * 2);
    for (int i = 0; i < m_length; ++i) {
        const unsigned char b = m_data[static_cast<size_t>(i)];
        out[2 * i] = static_cast<unsigned char>(kDigits[b >> 4]);
        out[2 * i + 1] = static_cast<unsigned char>(kDigits[b & 0x0F]);
    }
    return hex;
}

bool QZBuffer::ReadFile(const char16_t* path) {
    Clear();
    if (path == nullptr) {
        return false;
    }
    try {
        QZString utf8(path);
        return ReadFileAt(utf8.c_str());
    } catch (const QZString::InvalidEncoding&) {
        return false;
    }
}

bool QZBuffer::ReadFile(const QZString& path) {
    Clear();
    // The system would stop the name at a zero character and open a file other than the one named.
    if (path.ToStringView().find('\0') != std::string_view::npos) {
        return false;
    }
    return ReadFileAt(path.c_str());
}

bool QZBuffer::ReadFileAt(const char* utf8Path) {
    Clear();
    if (utf8Path == nullptr || *utf8Path == '\0' || std::strlen(utf8Path) >= PATH_MAX) {
        return false;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; only regular files are read anyway.
    ZebUniqueFd fd(::open(utf8Path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        info.st_size > kMaxFileSize) {
        return false;
    }
    const int size = static_cast<int>(info.st_size);
    if (size == 0) {
        return true;
    }
    // One byte more than the file: a text made from the bytes keeps its NUL in the same block.
    Reallocate(size + 1);
    int got = 0;
    while (got < size) {
        ssize_t r = ::read(fd.Get(), m_data.get() + got, static_cast<size_t>(size - got));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            Clear();
            return false;
        }
        if (r == 0) {
            break;  // The file shrank while we read it.
        }
        got += static_cast<int>(r);
    }
    m_length = got;

    // Text-mode rules for byte-oriented text only: in UTF-16 data the bytes 0D 0A and 1A are
    // halves of ordinary characters.
    const bool utf16 =
        got >= 2 && ((m_data[0] == 0xFF && m_data[1] == 0xFE) || (m_data[0] == 0xFE && m_data[1] == 0xFF));
    if (!utf16) {
        m_length = static_cast<int>(ApplyTextMode(m_data.get(), static_cast<std::size_t>(got)));
    }
    return true;
}
