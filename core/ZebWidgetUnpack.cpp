// ZebWidget: unpacking a zipped bundle into its own folder below the unpack root. The archive is
// unpacked into a new hidden folder beside the destination and only then swapped into place, so a
// failed unpack leaves the earlier tree as it was; the tree it replaces is deleted without
// following a link. Only a folder directly below the unpack root is ever replaced or deleted.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/CUnzipper.h"
#include "core/ZebDeleteFolderTree.h"
#include "core/ZebFolders.h"
#include "core/ZebLocalizedString.h"
#include "core/ZebLog.h"
#include "core/ZebPathForms.h"
#include "core/ZebRegistry.h"
#include "core/ZebSystemErrorText.h"
#include "core/ZebWidget.h"
#include "core/ZebWidgetPathText.h"

namespace {

constexpr const char* kUnpackFolder = "/Tessivar/Quillomatics";
constexpr const char* kUnpackingTemplate = "/.unpacking-XXXXXX";
constexpr const char* kReplacedTemplate = "/.replaced-XXXXXX";

[[noreturn]] void ThrowLocalized(const char* key) {
    throw ZebWidget::WidgetNotFound{ZebLocalizedString(key)};
}

// The unpack failed for a reason of its own: log it, then throw the one localised text.
[[noreturn]] void ThrowUnzipError(const QZString& archive, const std::string& why) {
    ZebLogInfo("Unzipping %s failed: %s", archive.c_str(), why.c_str());
    ThrowLocalized("Error unzipping widget");
}

std::string SystemText(int error) { return ZebGetSystemErrorText(error).ToStdString(); }

std::uint64_t SettingOr(const char* name, std::uint64_t defaultValue) {
    int value = 0;
    ZebRegReadInt(QZString(name), value, 0);
    return value > 0 ? static_cast<std::uint64_t>(value) : defaultValue;
}

CUnzipper::Limits LimitsFromSettings() {
    CUnzipper::Limits limits;
    limits.maxTotalBytes = SettingOr(kZebRegUnpackMaxMegabytes, CUnzipper::kDefaultMaxTotalBytes >> 20) *
                           (std::uint64_t{1} << 20);
    limits.maxEntries = SettingOr(kZebRegUnpackMaxEntries, CUnzipper::kDefaultMaxEntries);
    limits.maxRatio = SettingOr(kZebRegUnpackMaxRatio, CUnzipper::kDefaultMaxRatio);
    return limits;
}

// Whether the archive would be lost with the destination: it is the destination, or lies in it.
bool ArchiveLiesAt(const std::string& archive, const std::string& destination) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(archive, error);
    if (error) return false;
    const std::filesystem::path realDestination = std::filesystem::canonical(destination, error);
    if (error) return false;
    const std::string a = real.string();
    const std::string d = realDestination.string();
    return a == d || a.rfind(d + "/", 0) == 0;
}

// Removes what the swap took out of place: a folder with its tree, anything else by itself.
void DeleteReplaced(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return;
    if (S_ISDIR(status.st_mode)) {
        (void)ZebDeleteFolderTree(QZString(path));
    } else if (::unlink(path.c_str()) != 0) {
        ZebLogInfo("delete: %s: %s", path.c_str(), SystemText(errno).c_str());
    }
}

// Puts the unpacked folder in the destination's place; what stood there (a folder, a file or a
// link) is moved aside under a hidden name and deleted.
bool SwapIntoPlace(const std::string& root, const std::string& unpacked, const std::string& destination,
                   std::string& why) {
    struct stat status {};
    if (::lstat(destination.c_str(), &status) != 0) {
        if (::rename(unpacked.c_str(), destination.c_str()) == 0) return true;
        why = "cannot move the unpacked folder into place: " + SystemText(errno);
        return false;
    }
    if (::renameat2(AT_FDCWD, unpacked.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0) {
        DeleteReplaced(unpacked);
        return true;
    }
    // A file system that cannot exchange: move the old tree aside first.
    std::string aside = root + kReplacedTemplate;
    if (::mkdtemp(aside.data()) == nullptr || ::rename(destination.c_str(), (aside + "/old").c_str()) != 0) {
        why = "cannot move the earlier unpacked folder aside: " + SystemText(errno);
        (void)ZebDeleteFolderTree(QZString(aside));
        return false;
    }
    if (::rename(unpacked.c_str(), destination.c_str()) != 0) {
        why = "cannot move the unpacked folder into place: " + SystemText(errno);
        (void)::rename((aside + "/old").c_str(), destination.c_str());
        (void)ZebDeleteFolderTree(QZString(aside));
        return false;
    }
    DeleteReplaced(aside + "/old");
    (void)ZebDeleteFolderTree(QZString(aside));
    return true;
}

// The first entry at the top of the unpacked folder, hidden names left out, that is a description
// file or a bundle folder by its name.
QZString TopLevelDescription(const std::string& destination) {
    for (const std::string& name : ZebSortedFolderNames(destination)) {
        if (name.front() == '.') continue;
        if (ZebEndsWithNoCase(name, ".zeb") || ZebEndsWithNoCase(name, ".widget")) {
            return QZString(destination + "/" + name);
        }
    }
    return QZString();
}

}  // namespace

QZString ZebWidget::UnpackRoot() {
    QZString localData;
    ZebGetFolderPath(kZebFolderLocalAppData, localData);
    if (localData.IsEmpty()) return QZString();
    return localData + QZString(kUnpackFolder);
}

bool ZebWidget::Unpack(const QZString& archivePath, QZString& descriptionPath) {
    CUnzipper unzipper;
    unzipper.SetLimits(LimitsFromSettings());
    if (!unzipper.OpenZip(archivePath)) {
        ZebLogInfo("Opening %s as a ZIP archive failed: %s", archivePath.c_str(),
                   unzipper.GetLastError().c_str());
        ThrowLocalized("Unable to open .widget as zip");
    }

    // The destination is a folder named like the archive directly below the unpack root, and
    // nothing else: a name that could climb out of the root, or name the engine's own files
    // there, is refused.
    const std::string root = UnpackRoot().ToStdString();
    const std::string name = ZebLastPathComponent(archivePath.ToStringView());
    if (root.empty() || root.front() != '/') ThrowUnzipError(archivePath, "there is no local data folder");
    if (name.empty() || name == "." || name == ".." || !ZebEndsWithNoCase(name, ".widget") ||
        name.find('/') != std::string::npos) {
        ThrowUnzipError(archivePath, "the archive's name is not one of a bundle");
    }
    const std::string destination = root + "/" + name;
    if (ZebParentPath(destination) != root)
        ThrowUnzipError(archivePath, "the destination is outside the root");
    ZebLogPrint("Widget is a ZIP file (%s). Unzipping...", archivePath.c_str());
    if (ArchiveLiesAt(archivePath.ToStdString(), destination)) {
        ThrowUnzipError(archivePath, "the archive lies in its own destination " + destination);
    }

    std::error_code error;
    std::filesystem::create_directories(root, error);
    std::string unpacked = root + kUnpackingTemplate;
    if (::mkdtemp(unpacked.data()) == nullptr) {
        ThrowUnzipError(archivePath, "cannot make a folder in " + root + ": " + SystemText(errno));
    }
    const bool unzipped = unzipper.UnzipTo(QZString(unpacked));
    std::string why = unzipped ? std::string() : unzipper.GetLastError();
    if (unzipped && SwapIntoPlace(root, unpacked, destination, why)) {
        unzipper.CloseZip();
        descriptionPath = TopLevelDescription(destination);
        return true;
    }
    (void)ZebDeleteFolderTree(QZString(unpacked));
    ThrowUnzipError(archivePath, why);
}
