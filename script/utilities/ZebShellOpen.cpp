/*
 * Turns script paths and addresses into Qt URLs and hands them to the desktop service. A document
 * is first checked with stat, so a missing one is logged with the system's reason before any
 * program is started. Revealing tries the file manager first and falls back on opening the
 * containing folder.
 */
#include "script/utilities/ZebShellOpen.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <string>

#include "core/ZebFileTests.h"
#include "core/ZebLog.h"
#include "core/ZebPathForms.h"
#include "core/ZebSystemErrorText.h"
#include "render/ZebQtString.h"
#include "script/utilities/ZebFileManager.h"

namespace {

constexpr const char* kNoProgram = "no program to open it could be started";

bool OpenLocal(const QString& absolute) { return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute)); }

}  // namespace

bool ZebOpenDocument(const QZString& path) {
    if (path.IsEmpty()) return false;
    const QZString absolute = ZebGetFullPath(path);
    std::string native;
    struct stat status {};
    if (!ZebPathToNative(absolute, native) || ::stat(native.c_str(), &status) != 0) {
        // An empty native path means the conversion gave nothing, so errno would be stale;
        // otherwise errno is taken at once, before logging can change it.
        const int error = native.empty() ? EINVAL : errno;
        ZebLogInfo("open: %s: %s", path.c_str(), ZebGetSystemErrorText(error).c_str());
        return false;
    }
    if (OpenLocal(ZebToQString(absolute))) return true;
    ZebLogInfo("open: %s: %s", path.c_str(), kNoProgram);
    return false;
}

bool ZebOpenURL(const QZString& text) {
    const QZString address = text.Contains("://") ? text : QZString("http://") + text;
    const QUrl url(ZebToQString(address), QUrl::TolerantMode);
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool ZebRevealInExplorer(const QZString& path) {
    if (!ZebItemExists(path)) return false;
    const QString absolute = ZebToQString(ZebPlatformPathToScript(ZebGetFullPath(path)));
    const QString folder = QFileInfo(absolute).absolutePath();
    const QString uri = QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded);
    // The folder is copied into the fallback, which therefore does not depend on this call's
    // locals.
    if (ZebFileManagerShow("ShowItems", QStringList{uri}, [folder] { OpenLocal(folder); })) return true;
    return OpenLocal(folder);
}
