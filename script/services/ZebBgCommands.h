#pragma once
// Background shell commands: each runs through ZebRunCommand on a worker thread of its own, its
// record waits in one process-wide table keyed by an id (1, 2, ... in order of starting), and its
// completion is announced on the user-interface thread through the installed handler, which takes
// the record out of the table. The table and the id counter are shared by the workers and the
// user-interface thread under one lock, held only to insert, copy, store or remove a record; the
// table lives until the process ends, so a worker finishing at exit finds it. A command is never
// ended by the engine. Without a handler installed, a finished record stays in the table.
#include "core/QZString.h"

struct ZebBgCommandInfo {
    QZString target;   // the name of the global script variable that receives the output
    QZString command;  // the command text
    QZString output;   // empty until the command has ended
};

// Starts the command on a worker; false (with an error line) when the worker cannot be started,
// in which case the record stays in the table. Any thread; the script calls it on the
// user-interface thread.
bool ZebRunCommandInBg(const QZString& command, const QZString& target);

// A copy of the record of that id (empty strings when there is none), removed from the table.
ZebBgCommandInfo ZebTakeBgCommandInfo(int id);

// What the user-interface thread runs when a background command has ended, with its id.
using ZebBgCommandDoneHandler = void (*)(int id);
// Installs the handler (null: none); returns the one installed before. User-interface thread.
ZebBgCommandDoneHandler ZebSetBgCommandDoneHandler(ZebBgCommandDoneHandler handler);
ZebBgCommandDoneHandler ZebGetBgCommandDoneHandler();
