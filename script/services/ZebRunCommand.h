#pragma once
// Runs a command line through the shell (ZebShellProcess) on the calling thread and hands back
// what it wrote: the bytes decoded by the engine's text decoder with no preferred code page, every
// CR LF turned into LF, nothing trimmed. A missing shell, a failed start or a failed read give an
// empty or partial output and an error line of the log. Output past the cap, and a command still
// running when the time limit passes, end the command's process group; what it wrote so far is
// returned and an error line says why.
// Thread: any; runCommand calls it on the user-interface thread, background commands on workers.
#include <chrono>

#include "core/QZString.h"
#include "script/services/ZebShellProcess.h"

// How long a command that blocks the user-interface thread (the script's runCommand) may run.
inline constexpr std::chrono::milliseconds kZebForegroundCommandTimeLimit{30000};

QZString ZebRunCommand(const QZString& command,
                       std::chrono::milliseconds timeLimit = ZebShellProcess::kNoTimeLimit);
