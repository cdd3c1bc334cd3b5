/*
 * Moves a carried-over settings file into the current user's store if no version is stored, a path
 * is known and the file exists. A failing check ends the attempt with false and leaves the file
 * alone.
 */
#include "shell/ZebSavedPrefs.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "core/ZebFolders.h"
#include "core/ZebLog.h"
#include "core/ZebRegistry.h"
#include "platform/registry/RegistryStore.h"

QZString ZebSavedPrefsPath() {
    QZString folder;
    ZebGetFolderPath(kZebFolderLocalAppData, folder);
    if (folder.IsEmpty()) return QZString();
    return folder + "/Tessivar/Quillomatics/" + kZebSavedPrefsName;
}

bool ZebRestoreSavedPrefs() {
    QZString lastVersion;
    ZebRegReadString(kZebRegLastVersion, lastVersion, QZString());
    if (!lastVersion.IsEmpty()) return false;
    const QZString path = ZebSavedPrefsPath();
    if (path.IsEmpty() || ::access(path.c_str(), F_OK) != 0) return false;
    if (!RegistryStore::CurrentUser().RestoreTree(kZebSavedPrefsRoot, path.ToStdString())) {
        ZebLogError("The saved settings in %s could not be restored", path.c_str());
        return false;
    }
    // A failed delete still counts as restored; while no version is stored, a later call would
    // restore the file again.
    if (::unlink(path.c_str()) != 0)
        ZebLogError("The saved settings in %s were restored but not deleted: %s", path.c_str(),
                    std::strerror(errno));
    return true;
}
