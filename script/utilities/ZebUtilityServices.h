#pragma once
// Installs this layer's stand-ins behind the core's hosts: the message box (ZebMessageBox), the
// folders (ZebGetFolderPath, ZebGetResourcesFolder) and the system's user-interface locale
// (ZebGetUILocale). The application calls it once at start-up, before the first localised text is
// looked up; the stand-ins live until the process ends.
// Thread: the user-interface thread.

void ZebInstallUtilityServices();
