/*
 * Hands the core pointers to three function-local statics, built on the first call; a repeated
 * call installs the same objects again.
 */
#include "script/utilities/ZebUtilityServices.h"

#include "script/utilities/ZebModalMessageBoxHost.h"
#include "script/utilities/ZebStandardFolders.h"
#include "script/utilities/ZebSystemUILocale.h"

void ZebInstallUtilityServices() {
    static ZebModalMessageBoxHost messageBox;
    static ZebStandardFolders folders;
    static ZebSystemUILocale locale;
    ZebSetMessageBoxHost(&messageBox);
    ZebSetFolderHost(&folders);
    ZebSetUILocaleHost(&locale);
}
