#pragma once
// Interim: the autostart entry and the desktop hosts until the utility layer lands.
#include <string>

void ZebInstallStartupShortcut();
void ZebInstallUtilityServices();
