#pragma once
// ZebDebugConsole: what the debug window's command field hands each command to. The console
// interpreter with its debugger commands installs itself here; until one is installed the command
// is evaluated as script in the process's script context (label "Console", no file, line 1,
// quietly), and the value it gives, unless undefined, is printed to the log. Errors reach the log
// through the script host's error reporter under the label "Console". Without a script context
// (the manager runs none unless it runs the welcome widget) nothing is evaluated.
// Thread: the user-interface thread.
#include "core/QZString.h"

class ZebDebugConsole {
public:
    virtual ~ZebDebugConsole() = default;
    // False when the command was not accepted (no script context, or a command the console does
    // not know); a script that failed still counts as run.
    virtual bool ExecuteCommand(const QZString& command) = 0;
};

// Installs the console (not owned; it must outlive its installation). Null restores the script
// evaluation.
void ZebSetDebugConsole(ZebDebugConsole* console) noexcept;
// The installed console, or the script evaluation.
ZebDebugConsole& ZebGetDebugConsole() noexcept;
