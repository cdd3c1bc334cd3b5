#pragma once
// Stands in for the platform's special folders behind ZebGetFolderPath: the XDG folders of the
// user (documents from the XDG user folders, local application data $XDG_DATA_HOME, the autostart
// folder $XDG_CONFIG_HOME/autostart in place of the Startup folder) and the "Resources" folder
// beside the running executable. Folders are named, not created. Kinds it does not serve give "".
// Thread: the user-interface thread.
#include "core/ZebFolders.h"

class ZebStandardFolders final : public ZebFolderHost {
public:
    QZString GetFolderPath(int kind) override;
    QZString GetResourcesFolder() override;
};
