#pragma once
// The process's one debug window and the output functions that write into it. Installing it makes
// the window the log functions' sink (ZebSetLogSink), so every line the debug level lets through -
// the platform layers' and the engine's Qt logging categories' among them - reaches it, and the
// settings' debug-window host, so a widget's saved "DebugWindowRect" places it. The window itself
// is made on first use (the first line or show) and shown only when asked (ZebShowDebugWindow, or
// an error line). A child's window is titled after its widget, greets the user and keeps the
// commands typed into it per widget in the settings store ("Widgets\<widget>\DebugCommandHistory"),
// so they survive a restart; the manager's has no command field.
// Without a widget application (a process that never made a QApplication) there is no window and
// lines go nowhere. Output that arrives on another thread is handed to the user-interface thread.
// Thread: the user-interface thread.
#include "core/QZEdgeRect.h"
#include "core/QZString.h"

class ZebDebugWindow;

enum class ZebDebugWindowRole { kManager, kChild };

// The value below the widget's key that keeps its command history (newest first, one per line).
inline constexpr const char* kZebRegDebugCommandHistory = "DebugCommandHistory";

// Installs the debug window as this process's log sink and debug-window host, and brings the
// engine's Qt logging categories onto the log path. Installing again changes only the role of a
// window made afterwards.
void ZebInstallDebugWindow(ZebDebugWindowRole role);
// Takes sink and host out again, destroys the window and forgets its rectangle and history.
void ZebUninstallDebugWindow();

// The window, made on first use (null without a widget application); it is not shown.
ZebDebugWindow* ZebGetDebugWindow();
void ZebShowDebugWindow();
bool ZebIsDebugWindowVisible();
// Remembers the rectangle (screen coordinates of the window's client area) for the window to open
// at; a window that exists moves there at once and stays as visible or hidden as it was.
void ZebSetDebugWindowRect(const QZEdgeRect& rect);
// When the window exists: remembers its rectangle and destroys it (its lines go with it).
void ZebDestroyDebugWindow();

// One line each; the window is made if needed, but not shown.
void ZebDebugWindowPrint(const CStringW& text);       // black
void ZebDebugWindowPrintTimed(const CStringW& text);  // black, after the date and time
void ZebDebugWindowPrintError(const CStringW& text);  // red
void ZebDebugWindowPrintInfo(const CStringW& text);   // blue
// Red "[widget] message (file: Line n)".
void ZebDebugWindowPrintScriptError(const CStringW& message, const CStringW& widgetName,
                                    const CStringW& fileName, int line);
// Black "[widget] message (file)".
void ZebDebugWindowPrintScriptWarning(const CStringW& message, const CStringW& widgetName,
                                      const CStringW& fileName);
