#pragma once
// The name under which the manager's tray endpoint is found by children and by a second start of
// the engine: the class and title of the tray window other processes look for.
#include "platform/ipc/IpcEndpointName.h"

inline constexpr const char* kZebTrayWindowClass = "QZSystemTrayClass";
inline constexpr const char* kZebTrayWindowTitle = "QuillomaticsSystemTray";

inline qz::IpcEndpointName ZebTrayEndpointName() { return {kZebTrayWindowClass, kZebTrayWindowTitle}; }
