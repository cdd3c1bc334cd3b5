/*
 * Asks Qt for the user's folders and takes the running executable's path for the resources folder,
 * then normalizes each path before returning it. An unknown kind or an unavailable folder gives an
 * empty string, which callers must expect.
 */
#include "script/utilities/ZebStandardFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <string>

#include "platform/process/SelfExecutable.h"
#include "render/ZebQtString.h"

namespace {

QZString Clean(const QString& path) {
    if (path.isEmpty()) return QZString();
    return ZebFromQString(QDir::cleanPath(path));
}

// $XDG_CONFIG_HOME, else ~/.config.
QString ConfigHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

}  // namespace

QZString ZebStandardFolders::GetFolderPath(int kind) {
    switch (kind) {
        case kZebFolderDocuments:
            return Clean(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        case kZebFolderLocalAppData:
            return Clean(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        case kZebFolderStartup:
            // Without the check an unknown configuration folder would turn into "/autostart" at
            // the root.
            return ConfigHome().isEmpty() ? QZString() : Clean(ConfigHome() + QStringLiteral("/autostart"));
        default:
            // The other kinds belong to the system information objects.
            return QZString();
    }
}

QZString ZebStandardFolders::GetResourcesFolder() {
    const std::string executable = qz::SelfExecutablePath();
    if (executable.empty()) return QZString();
    // An executable at /opt/app/bin/tool gives /opt/app/bin/Resources.
    const QString folder = QFileInfo(QString::fromStdString(executable)).absolutePath();
    return Clean(folder + QStringLiteral("/Resources"));
}
