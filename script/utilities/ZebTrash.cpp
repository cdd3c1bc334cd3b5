/*
 * Finds the user's trash folders and drives a ZebTrashCan for each. Measuring and emptying look at
 * trashes that are already there: the home trash and those at mount points. Moving instead picks a
 * trash by the item's device number, because a rename cannot cross volumes, and makes that trash
 * when it is missing. These calls open their trashes afresh and close them on return, and one
 * item's failure does not stop the rest.
 */
#include "script/utilities/ZebTrash.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ZebLocalizedString.h"
#include "core/ZebLog.h"
#include "core/ZebMessageBox.h"
#include "core/ZebPathForms.h"
#include "core/ZebSystemErrorText.h"
#include "script/utilities/ZebFileManager.h"
#include "script/utilities/ZebTrashCan.h"

namespace {

// A relative value is ignored in both variables, since the trash would then depend on the current
// folder. The result is empty when neither variable helps.
std::string HomeTrashFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    return std::string(home) + "/.local/share/Trash";
}

std::string VolumeTrashName() { return ".Trash-" + std::to_string(::geteuid()); }

// Mount points as /proc/self/mountinfo gives them (octal escapes for blanks and the like undone).
std::vector<std::string> MountPoints() {
    std::vector<std::string> points;
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::size_t field = 0;
        std::size_t start = 0;
        // The mount point is the fifth blank-separated field, so four blanks are skipped; a line
        // with fewer is ignored.
        for (; field < 4 && start != std::string::npos; ++field) {
            start = line.find(' ', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) continue;
        const std::string escaped = line.substr(start, line.find(' ', start) - start);
        std::string point;
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            const auto octal = [&](std::size_t k) { return escaped[k] >= '0' && escaped[k] <= '7'; };
            // A backslash and three octal digits stand for one byte: "\040" gives 0 * 64 + 4 * 8 +
            // 0 = 32, a blank.
            if (escaped[i] == '\\' && i + 3 < escaped.size() && octal(i + 1) && octal(i + 2) &&
                octal(i + 3)) {
                point += static_cast<char>((escaped[i + 1] - '0') * 64 + (escaped[i + 2] - '0') * 8 +
                                           (escaped[i + 3] - '0'));
                i += 3;
            } else {
                point += escaped[i];
            }
        }
        points.push_back(point);
    }
    return points;
}

// Every trash of this user that exists now.
std::vector<std::unique_ptr<ZebTrashCan>> ExistingTrashCans() {
    std::vector<std::unique_ptr<ZebTrashCan>> cans;
    int error = 0;
    const std::string home = HomeTrashFolder();
    if (!home.empty()) {
        if (auto can = ZebTrashCan::Open(home, std::string(), false, error)) cans.push_back(std::move(can));
    }
    for (const std::string& point : MountPoints()) {
        // For the root the point is dropped, as "//.Trash-1000" would otherwise result.
        const std::string folder = (point == "/" ? std::string() : point) + "/" + VolumeTrashName();
        struct stat status {};
        if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
        if (auto can = ZebTrashCan::Open(folder, point, false, error)) cans.push_back(std::move(can));
    }
    return cans;
}

// The top folder of the volume that holds the folder (a real path).
std::string VolumeTop(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return std::string();
    std::string top = folder;
    // Climbs while the parent has the same device number. For /mnt/usb/docs on a volume mounted at
    // /mnt/usb, /mnt differs and /mnt/usb is the answer. The path must hold no links, or its
    // textual parent could lie on another volume.
    while (top != "/") {
        const std::size_t slash = top.rfind('/');
        const std::string parent = slash == 0 ? std::string("/") : top.substr(0, slash);
        struct stat parentStatus {};
        if (::stat(parent.c_str(), &parentStatus) != 0 || parentStatus.st_dev != status.st_dev) break;
        top = parent;
    }
    return top;
}

// The trash cans used while moving items in: the home trash and those of other volumes, opened
// (and made) once per call.
class TrashCans {
public:
    TrashCans() {
        int error = 0;
        const std::string home = HomeTrashFolder();
        if (!home.empty()) {
            std::error_code ignored;  // $XDG_DATA_HOME itself may not exist yet; Open says what fails
            // Open makes just the last level, so the folders above it are made here.
            std::filesystem::create_directories(home.substr(0, home.rfind('/')), ignored);
            m_home = ZebTrashCan::Open(home, std::string(), true, error);
        }
    }

    // The trash for the item's volume; null with the reason in error.
    ZebTrashCan* For(const std::string& item, dev_t device, int& error) {
        // When the home trash could not be opened, items of the home volume get a trash at the top
        // of their volume too.
        if (m_home != nullptr && m_home->GetDevice() == device) return m_home.get();
        for (const auto& can : m_volumes) {
            if (can->GetDevice() == device) return can.get();
        }
        // Keeps at least one character, so that "/a" has the parent "/" and not an empty path.
        const std::string parent = item.substr(0, std::max<std::size_t>(item.rfind('/'), 1));
        char real[PATH_MAX];
        // Only the parent is resolved: the item may itself be a link, which must be moved and not
        // followed.
        if (::realpath(parent.c_str(), real) == nullptr) {
            error = errno;
            return nullptr;
        }
        const std::string top = VolumeTop(real);
        if (top.empty()) {
            error = errno;
            return nullptr;
        }
        const std::string folder = (top == "/" ? std::string() : top) + "/" + VolumeTrashName();
        std::unique_ptr<ZebTrashCan> can = ZebTrashCan::Open(folder, top, true, error);
        if (can == nullptr) return nullptr;
        // The parent's volume can differ from the item's, as when the item is itself a mount
        // point; a rename would then fail.
        if (can->GetDevice() != device) {
            error = EXDEV;
            return nullptr;
        }
        m_volumes.push_back(std::move(can));
        return m_volumes.back().get();
    }

private:
    std::unique_ptr<ZebTrashCan> m_home;
    std::vector<std::unique_ptr<ZebTrashCan>> m_volumes;
};

}  // namespace

bool ZebGetTrashInfo(std::uint64_t& items, std::uint64_t& bytes) {
    // Measure adds to the totals, so they start at zero.
    items = 0;
    bytes = 0;
    for (const auto& can : ExistingTrashCans()) can->Measure(items, bytes);
    return true;
}

bool ZebEmptyTrash() {
    std::vector<std::unique_ptr<ZebTrashCan>> cans = ExistingTrashCans();
    std::uint64_t items = 0;
    std::uint64_t bytes = 0;
    for (const auto& can : cans) can->Measure(items, bytes);
    if (items == 0) return true;
    // The message takes an int, so larger counts are shown as INT_MAX.
    const int shown = items > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(items);
    const int answer = ZebMessageBox(
        ZebLocalizedString("Empty Trash"),
        ZebLocalizedFormat("The Trash holds %d items. Do you want to delete them permanently?", shown),
        ZebLocalizedString("Empty Trash"), ZebLocalizedString("Cancel"));
    // 1 is the first button; Cancel gives 2 and a closed box 0.
    if (answer != 1) return false;
    bool ok = true;
    // Empty stands first so that it runs for every trash even after one has failed.
    for (const auto& can : cans) ok = can->Empty() && ok;
    return ok;
}

bool ZebOpenTrash() {
    const QString trash = QStringLiteral("trash:///");
    if (ZebFileManagerShow("ShowFolders", QStringList{trash},
                           [trash] { QDesktopServices::openUrl(QUrl(trash)); }))
        return true;
    return QDesktopServices::openUrl(QUrl(trash));
}

bool ZebMoveToRecycleBin(const std::vector<QZString>& paths) {
    TrashCans cans;
    bool all = true;
    for (const QZString& path : paths) {
        int error = 0;
        std::string absolute;
        struct stat status {};
        if (!ZebPathToNative(ZebGetFullPath(path), absolute) || absolute == "/") {
            error = EINVAL;
        } else {
            // A trailing slash would make lstat follow a link and would leave Put without a base
            // name.
            if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
            if (::lstat(absolute.c_str(), &status) != 0) {
                error = errno;
            } else if (ZebTrashCan* can = cans.For(absolute, status.st_dev, error)) {
                // Success skips the failure report below; the other paths arrive there with the
                // reason in error.
                if (can->Put(absolute, error)) continue;
            }
        }
        all = false;
        ZebLogInfo("moveToTrash: %s: %s", path.c_str(), ZebGetSystemErrorText(error).c_str());
    }
    return all;
}
