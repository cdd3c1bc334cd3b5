#pragma once
// The engine's tray icon, drawn here rather than read from a file: a blue disc with a white quill
// nib, at the sizes a panel asks for.
// Thread: the user-interface thread.
#include <QIcon>

QIcon ZebTrayIconImage();
