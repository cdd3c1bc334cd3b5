#pragma once
// Where an image view's pictures come from: the engine's own PNG resources (built into the program
// through the Qt resource system), files, web and FTP addresses (fetched into a temporary file that is
// gone again on every path), and the icons the desktop shows for files. Each returns the decoded
// picture or a failure; none logs and none throws. User-interface thread (remote fetches block it up
// to kZebImageFetchTimeoutSeconds).
#include <QIcon>
#include <QImage>

#include "core/QZString.h"
#include "render/ZebImageDecoder.h"

constexpr int kZebImageFetchTimeoutSeconds = 20;
// The side of a file icon, the desktop's usual large icon.
constexpr int kZebFileIconSide = 32;

// The engine's picture of that name, matched without regard to case; null when there is none.
QImage ZebLoadPngResource(const QZString& name);

// The engine's own icon, with a picture drawn for each side it is made in (16 to 256 pixels): the
// application's window icon, the icon of the engine's message boxes and of its tray entry.
QIcon ZebEngineIcon();

// Whether the source names a web or FTP address ("http:", "https:" or "ftp:", in that case).
bool ZebIsRemoteImageSource(const QZString& source);

// The picture a source names: a remote address is fetched (backslashes turned into "/", a trailing "/"
// dropped) into a temporary file "ZebTmp..." that is read and deleted; anything else is a path of a
// regular file (relative to the current folder) of at most kZebMaxImageFileBytes.
bool ZebFetchImageFile(const QZString& source, ZebDecodedImage& out);

// The bytes of a regular file of at most kZebMaxImageFileBytes; false for anything else.
bool ZebReadImageFile(const QZString& path, QByteArray& bytes);

enum class ZebFileIconResult {
    kOk,
    kNoIcon,   // nothing there, or the desktop has no icon for it
    kNoImage,  // an icon without pixels
};

// The desktop's icon of the file or folder at path, kZebFileIconSide square, with its own alpha.
ZebFileIconResult ZebLoadFileIcon(const QZString& path, QImage& icon);
