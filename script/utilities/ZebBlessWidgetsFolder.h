#pragma once
// Stands in for the desktop settings of the user's widgets folder: the folder's ".directory" file,
// which file managers read for a folder's icon and comment, in place of its "Desktop.ini". Turning
// it on writes Icon (the widgets-folder picture of the "Resources" folder) and Comment (the
// localised "Widget Central! Contains your Quillomatics Widgets.") into its "[Desktop Entry]"
// section and keeps everything else of the file; turning it off removes that section, and the file
// when nothing else is left in it. Nothing happens when the widgets folder is not an existing folder.
// Thread: the user-interface thread.

inline constexpr const char* kZebWidgetsFolderIcon = "WidgetsFolder.png";

void ZebBlessWidgetsFolder(bool on);
