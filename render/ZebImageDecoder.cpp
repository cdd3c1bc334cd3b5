#include "render/ZebImageDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <cstring>

namespace {

constexpr int kAllocationLimitMb = static_cast<int>(kZebMaxImagePixels * 4 / (1024 * 1024));

// The reader for the format the first bytes name; null for any other format.
const char* SniffFormat(const QByteArray& bytes) {
    const auto starts = [&bytes](const char* magic, std::size_t n) {
        return static_cast<std::size_t>(bytes.size()) >= n && std::memcmp(bytes.constData(), magic, n) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return "png";
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
    if (starts("\xff\xd8\xff", 3)) return "jpeg";
    if (starts("BM", 2)) return "bmp";
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return "tiff";
    if (starts("\0\0\1\0", 4)) return "ico";
    return nullptr;
}

bool FitsCap(QSize size, std::int64_t budget) {
    return size.width() > 0 && size.height() > 0 &&
           static_cast<std::int64_t>(size.width()) * size.height() <= budget;
}

// A reader of GIF blocks that never reads past the end.
class GifWalker {
public:
    explicit GifWalker(const QByteArray& bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.constData())),
          m_size(static_cast<std::size_t>(bytes.size())) {}

    bool Skip(std::size_t n) {
        if (n > m_size - m_pos) return false;
        m_pos += n;
        return true;
    }
    bool Byte(unsigned& value) {
        if (m_pos >= m_size) return false;
        value = m_data[m_pos++];
        return true;
    }
    // Skips a colour table of 2^(bits + 1) entries when the flag byte announces one.
    bool SkipColorTable(unsigned flags) { return (flags & 0x80) == 0 || Skip(3u << ((flags & 7) + 1)); }
    // Skips data sub-blocks up to their terminator; the first block's bytes go to first (when given).
    bool SkipSubBlocks(std::vector<unsigned char>* first = nullptr) {
        for (bool isFirst = true;; isFirst = false) {
            unsigned length = 0;
            if (!Byte(length)) return false;
            if (length == 0) return true;
            if (length > m_size - m_pos) return false;
            if (isFirst && first != nullptr) first->assign(m_data + m_pos, m_data + m_pos + length);
            m_pos += length;
        }
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

}  // namespace

std::vector<int> ZebGifFrameDelays(const QByteArray& bytes) {
    std::vector<int> delays;
    if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a")) return delays;
    GifWalker walker(bytes);
    unsigned flags = 0;
    if (!walker.Skip(10) || !walker.Byte(flags) || !walker.Skip(2) || !walker.SkipColorTable(flags))
        return delays;
    int pending = -1;
    for (;;) {
        unsigned introducer = 0;
        if (!walker.Byte(introducer)) return delays;
        if (introducer == 0x21) {
            unsigned label = 0;
            std::vector<unsigned char> first;
            if (!walker.Byte(label) || !walker.SkipSubBlocks(&first)) return delays;
            // Graphic control: flags, delay (little-endian), transparent index.
            if (label == 0xF9 && first.size() >= 3) pending = first[1] | (first[2] << 8);
        } else if (introducer == 0x2C) {
            unsigned imageFlags = 0;
            if (!walker.Skip(8) || !walker.Byte(imageFlags) || !walker.SkipColorTable(imageFlags) ||
                !walker.Skip(1) || !walker.SkipSubBlocks())
                return delays;
            delays.push_back(pending);
            pending = -1;
        } else {
            return delays;  // the trailer, or damage
        }
    }
}

bool ZebDecodeImage(const QByteArray& bytes, ZebDecodedImage& out) {
    out = ZebDecodedImage();
    const char* format = SniffFormat(bytes);
    if (format == nullptr) return false;
    QByteArray data = bytes;  // shared, not copied: the buffer only reads
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize claimed = reader.size();
    if (claimed.isValid() && !FitsCap(claimed, kZebMaxImagePixels)) return false;

    const bool gif = std::strcmp(format, "gif") == 0;
    std::int64_t budget = kZebMaxAnimationPixels;
    for (;;) {
        QImage frame;
        if (!reader.read(&frame) || frame.isNull()) break;
        if (!FitsCap(frame.size(), std::min(budget, kZebMaxImagePixels))) {
            out.frames.clear();
            return false;
        }
        if (out.frames.size() >= static_cast<std::size_t>(kZebMaxAnimationFrames)) {
            out.frames.clear();
            return false;
        }
        budget -= static_cast<std::int64_t>(frame.width()) * frame.height();
        out.frames.push_back(std::move(frame));
        if (!gif) break;
    }
    if (gif) {
        // The reader shows a frame cut short as far as it goes: only frames whose data is whole in
        // the file count. Their delays are read from the file too, since the reader's are not what
        // the file stores (a missing one repeats the one before, and short ones are lengthened).
        const std::vector<int> stored = ZebGifFrameDelays(bytes);
        if (stored.size() < out.frames.size()) out.frames.resize(stored.size());
        if (out.frames.size() >= 2) {
            out.delays.assign(stored.begin(),
                              stored.begin() + static_cast<std::ptrdiff_t>(out.frames.size()));
            // The reader says -1 for "for ever" and 0 when the file names no count.
            out.loopCount = std::max(reader.loopCount(), 0);
        }
    }
    if (out.frames.empty()) return false;
    return true;
}
