#pragma once
// QZBuffer: the engine's growable byte block. A plain value: copies are deep and exact-sized.
// Not synchronised; a buffer belongs to one thread at a time.
#include <cstddef>
#include <memory>

class QZString;

class QZBuffer {
public:
    // Thrown by At and Replace for an index outside the bytes in use.
    struct OutOfRange {};

    // Files larger than this are refused by ReadFile (lengths are int).
    static constexpr int kMaxFileSize = 256 * 1024 * 1024;
    // Spare bytes reserved with the first allocation.
    static constexpr int kGrowthSlack = 1024;

    QZBuffer() noexcept = default;
    // SetLength(n) on an empty buffer: n bytes of undefined content.
    explicit QZBuffer(int n);
    QZBuffer(const QZBuffer& other);
    QZBuffer(QZBuffer&& other) noexcept;
    QZBuffer& operator=(const QZBuffer& other);
    QZBuffer& operator=(QZBuffer&& other) noexcept;
    ~QZBuffer();

    // Frees the block; length and capacity become 0.
    void Clear() noexcept {
        m_data.reset();
        m_length = 0;
        m_capacity = 0;
    }

    // Sets the length to n (n <= 0 frees the block). Content up to the old length is kept; bytes
    // beyond it are undefined. Returns the data pointer (null when the length becomes 0).
    // The first block holds n + kGrowthSlack bytes; later growth at least doubles the capacity.
    unsigned char* SetLength(int n) {
        if (n > 0 && n <= m_capacity) {
            m_length = n;
            return m_data.get();
        }
        return SetLengthSlow(n);
    }

    // Makes the capacity at least `capacity` bytes without changing the content or length; an
    // absent or smaller block is replaced by one of exactly that size.
    void Reserve(int capacity);

    // Pointer to byte i; throws OutOfRange when there is no block or i is not in [0, length).
    unsigned char* At(int i);
    const unsigned char* At(int i) const;

    // Appends n bytes; nothing when p is null or n <= 0. p may point into this buffer.
    void Append(const void* p, int n);
    // Appends a NUL-terminated text without its NUL; nothing for null or "".
    void Append(const char* text);
    // Appends the other buffer's bytes; other may be this buffer.
    void Append(const QZBuffer& other);
    QZBuffer& operator+=(const QZBuffer& other);
    void AppendByte(unsigned char b);

    // Sets length n and copies n bytes from p (p may point into this buffer). Returns n.
    int Assign(const void* p, int n);

    // Removes n bytes at pos, clipped to the end; pos >= length (or pos < 0, n <= 0) does nothing;
    // pos 0 with n >= length frees the block.
    void Delete(int pos, int n);

    // Replaces bytes [pos, pos+n) by m bytes from p (m 0 deletes). Throws OutOfRange when pos < 0,
    // n < 0 or pos + n > length. p may point into this buffer.
    void Replace(int pos, int n, const void* p, int m);

    // Swaps the two bytes of every pair; false (nothing changed) when length is 0 or odd.
    bool SwapBytePairs();

    // Two upper-case hex digits per byte, no terminator.
    QZBuffer ToHex() const;

    // Reads a whole regular file (at most kMaxFileSize bytes). Unless the data starts with a UTF-16
    // byte-order mark, CR LF pairs become LF and the data ends at the first Ctrl+Z (0x1A).
    // The buffer is emptied first; false when the file cannot be read or the path holds a zero
    // character.
    bool ReadFile(const char16_t* path);
    bool ReadFile(const QZString& path);

    int GetLength() const noexcept { return m_length; }
    int GetCapacity() const noexcept { return m_capacity; }
    unsigned char* GetData() noexcept { return m_data.get(); }
    const unsigned char* GetData() const noexcept { return m_data.get(); }
    bool IsEmpty() const noexcept { return m_length == 0; }

private:
    unsigned char* SetLengthSlow(int n);
    bool ReadFileAt(const char* utf8Path);
    // Moves the content into a block of exactly `capacity` bytes.
    void Reallocate(int capacity);

    int m_length = 0;
    int m_capacity = 0;
    std::unique_ptr<unsigned char[]> m_data;
};
