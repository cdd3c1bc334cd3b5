#include "render/ZebImageSources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QTemporaryFile>

#include <cerrno>
#include <mutex>

#include "platform/ZebUniqueFd.h"
#include "render/ZebQtString.h"
#include "render/ZebUrlFetcher.h"

// Outside any namespace: the macro names the resource's initializer, which is a global function.
static void RegisterEngineImages() { Q_INIT_RESOURCE(EngineImages); }

namespace {

void InitEngineImages() {
    // The resources sit in a static library, whose initializer no linker keeps on its own.
    static std::once_flag once;
    std::call_once(once, RegisterEngineImages);
}

// An address as the web layer takes it.
QZString ToAddress(const QZString& source) {
    std::string text = source.ToStdString();
    for (char& c : text)
        if (c == '\\') c = '/';
    if (!text.empty() && text.back() == '/') text.pop_back();
    return QZString(std::string_view(text));
}

}  // namespace

QImage ZebLoadPngResource(const QZString& name) {
    InitEngineImages();
    const QString key = ZebToQString(name).toUpper();
    // A name is one resource, never a path into the resource tree.
    if (key.isEmpty() || key.contains(u'/') || key.contains(u'\\')) return QImage();
    QFile file(QStringLiteral(":/engine/png/") + key);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    ZebDecodedImage decoded;
    if (!ZebDecodeImage(file.readAll(), decoded)) return QImage();
    return decoded.frames.front();
}

QIcon ZebEngineIcon() {
    InitEngineImages();
    QIcon icon;
    for (const int side : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/engine/icon/engine-icon-%1.png").arg(side), QSize(side, side));
    return icon;
}

bool ZebIsRemoteImageSource(const QZString& source) {
    const std::string_view text = source.ToStringView();
    return text.starts_with("http:") || text.starts_with("https:") || text.starts_with("ftp:");
}

bool ZebReadImageFile(const QZString& path, QByteArray& bytes) {
    bytes.clear();
    const std::string_view text = path.ToStringView();
    if (text.empty() || text.find('\0') != std::string_view::npos) return false;
    // O_NONBLOCK: naming a FIFO must not hang the user-interface thread; only regular files are read.
    const ZebUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) return false;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kZebMaxImageFileBytes)
        return false;
    bytes.resize(static_cast<qsizetype>(info.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return false;
        }
        if (n == 0) break;  // the file shrank while it was read
        got += n;
    }
    bytes.truncate(got);
    return true;
}

bool ZebFetchImageFile(const QZString& source, ZebDecodedImage& out) {
    out = ZebDecodedImage();
    QByteArray bytes;
    if (ZebIsRemoteImageSource(source)) {
        // Made with O_EXCL and mode 0600 under a fresh name; removed when this scope ends, whatever
        // the fetch gave.
        QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/ZebTmpXXXXXX"));
        if (!temporary.open()) return false;
        const int status = ZebGetUrlFetcher().FetchToFile(
            ToAddress(source), ZebFromQString(temporary.fileName()), kZebImageFetchTimeoutSeconds);
        if (status != ZebUrlFetcher::kStatusOk) return false;
        if (!ZebReadImageFile(ZebFromQString(temporary.fileName()), bytes)) return false;
    } else if (!ZebReadImageFile(source, bytes)) {
        return false;
    }
    return ZebDecodeImage(bytes, out);
}

ZebFileIconResult ZebLoadFileIcon(const QZString& path, QImage& icon) {
    icon = QImage();
    const QFileInfo info(ZebToQString(path));
    if (path.IsEmpty() || !info.exists()) return ZebFileIconResult::kNoIcon;
    // The desktop's icons come through the widget style, which a bare GUI application lacks.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return ZebFileIconResult::kNoIcon;
    const QIcon fileIcon = QFileIconProvider().icon(info);
    if (fileIcon.isNull()) return ZebFileIconResult::kNoIcon;
    icon = fileIcon.pixmap(kZebFileIconSide, kZebFileIconSide)
               .toImage()
               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (icon.isNull()) return ZebFileIconResult::kNoImage;
    return ZebFileIconResult::kOk;
}
