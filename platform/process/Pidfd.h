#pragma once
// Process handles on Linux: a pidfd names one process for as long as it is held, so a signal sent
// through it can never reach a later process that reused the number.
#include <sys/types.h>

#include "platform/ZebUniqueFd.h"

namespace qz {

// A pidfd for the process `pid`; invalid (errno set) when no such process can be opened.
ZebUniqueFd OpenPidfd(pid_t pid);

// Sends `signal` through the pidfd; false when the process has already ended (or on error).
bool SignalPidfd(int pidfd, int signal);

// True once the process behind the pidfd has ended (the pidfd turns readable); never blocks.
bool PidfdHasEnded(int pidfd);

}  // namespace qz
