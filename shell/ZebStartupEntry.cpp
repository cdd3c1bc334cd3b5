/*
 * Answers the lower layers' questions about folders, message boxes and the locale through Qt, and
 * writes the autostart entry. ZebInstallUtilityServices registers the three stateless hosts; the
 * shortcut code asks ZebGetFolderPath for its target folder and gives up silently when that is
 * empty or the file cannot be opened.
 */
#include "shell/ZebStartupEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include "core/ZebFolders.h"
#include "core/ZebMessageBox.h"
#include "core/ZebUILocale.h"
#include "platform/process/SelfExecutable.h"
#include "render/QZModalUI.h"
#include "render/ZebQtString.h"

namespace {

class Folders final : public ZebFolderHost {
public:
    QZString GetFolderPath(int kind) override {
        switch (kind) {
            case kZebFolderDocuments:
                return ZebFromQString(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
            case kZebFolderLocalAppData:
                // The generic location carries no application name, for example ~/.local/share, so
                // callers append their own subfolders as ZebSavedPrefsPath does.
                return ZebFromQString(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
            case kZebFolderStartup:
                return ZebFromQString(
                    QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/autostart"));
            default:
                return QZString();
        }
    }
    QZString GetResourcesFolder() override {
        const QString exe = QString::fromStdString(qz::SelfExecutablePath());
        // The folder lies beside the executable: /opt/app/engine gives /opt/app/Resources,
        // whatever the working directory is.
        return ZebFromQString(QFileInfo(exe).absolutePath() + QStringLiteral("/Resources"));
    }
};

class Boxes final : public ZebMessageBoxHost {
public:
    int ShowMessageBox(const QZString& title, const QZString& text,
                       const std::vector<QZString>& buttons) override {
        return QZModalUI::ShowMessageBox({title, text, buttons, QZModalUI::Icon::None});
    }
};

class Locale final : public ZebUILocaleHost {
public:
    QZString GetSystemUILocale() override { return ZebFromQString(QLocale::system().name()); }
};

}  // namespace

void ZebInstallUtilityServices() {
    static Folders folders;
    static Boxes boxes;
    static Locale locale;
    ZebSetFolderHost(&folders);
    ZebSetMessageBoxHost(&boxes);
    ZebSetUILocaleHost(&locale);
}

void ZebInstallStartupShortcut() {
    QZString folder;
    ZebGetFolderPath(kZebFolderStartup, folder);
    if (folder.IsEmpty()) return;
    // A fresh account may have no autostart folder; mkpath also creates missing parents and
    // accepts an existing folder.
    QDir().mkpath(ZebToQString(folder));
    QFile file(ZebToQString(folder) + QStringLiteral("/Quillomatics.desktop"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    std::string exe = qz::SelfExecutablePath();
    std::string quoted = "\"";
    for (char c : exe) {
        // The value is unescaped twice, first as a desktop-file string and then as a quoted
        // argument. A dollar sign is therefore written after two backslashes: the first pass
        // leaves one, and the second yields the plain dollar sign.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
        quoted += c;
    }
    quoted += "\"";
    file.write(("[Desktop Entry]\nType=Application\nName=Quillomatics\nExec=" + quoted + "\nTerminal=false\n")
                   .c_str());
}
