#pragma once
// Stands in for the platform's process list behind isApplicationRunning: the processes in /proc,
// each known by the file name of its executable (/proc/<pid>/exe), or by the file name of its first
// argument where the executable cannot be read (processes of other users, kernel threads). Names are
// compared without ASCII case, and a name given with the ".exe" that Windows names carry also
// matches the program without it.
// Thread: any.
#include <string>

#include "core/QZString.h"

// True when a process of that name runs.
bool ZebIsApplicationRunning(const QZString& name);

// The same over another process folder laid out as /proc (for tests).
bool ZebIsApplicationRunningIn(const std::string& procRoot, const QZString& name);
