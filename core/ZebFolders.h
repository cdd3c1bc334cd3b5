#pragma once
// The engine's folders by kind (documents, local application data, the autostart folder and the
// others scripts ask for), the "Resources" folder beside the executable and the user's widgets
// folder. Where they are is the business of a higher layer, which installs its host at start-up;
// until then the neutral host knows no folder and every answer is "".
// Thread: the user-interface thread.
#include "core/QZString.h"

// Folder kinds.
enum ZebFolderKind : int {
    kZebFolderDocuments = 0,
    kZebFolderPictures = 1,
    kZebFolderMovies = 2,
    kZebFolderMusic = 3,
    kZebFolderApplications = 4,
    kZebFolderTemporary = 5,
    kZebFolderTrash = 6,
    kZebFolderDesktop = 7,
    kZebFolderWidgets = 8,
    kZebFolderLocalAppData = 9,
    kZebFolderWidgetData = 10,
    kZebFolderStartup = 11,
};

// The name of the widgets folder below the documents folder.
inline constexpr const char* kZebMyWidgetsName = "My Widgets";

class ZebFolderHost {
public:
    virtual ~ZebFolderHost() = default;
    // The folder of the kind, without a trailing "/"; "" for a kind it does not know.
    virtual QZString GetFolderPath(int kind) = 0;
    // The "Resources" folder beside the executable, without a trailing "/".
    virtual QZString GetResourcesFolder() = 0;
};

// Installs the host (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetFolderHost(ZebFolderHost* host) noexcept;
// The installed host, or the neutral one.
ZebFolderHost& ZebGetFolderHost() noexcept;

// The folder of the kind, or "" (path is always replaced).
void ZebGetFolderPath(int kind, QZString& path);
QZString ZebGetResourcesFolder();
// The documents folder + "/My Widgets"; "" when there is no documents folder.
QZString ZebGetMyWidgetsFolder();
