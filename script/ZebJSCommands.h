#pragma once
// The script's shell commands: the global functions runCommand(command), which runs the command
// through the shell and returns its output without one final line feed, and runCommandInBg(command,
// target), which runs it on a worker; when it has ended, the user-interface thread puts its whole
// output into the global variable named by target and runs the widget's global action
// onRunCommandInBgComplete, with the current event "runcommandinbgcomplete" carrying the target.
// Thread: the user-interface thread.
#include <jsapi.h>

#include "script/ZebJSNative.h"

bool ZebJSRunCommand(JSContext* cx, unsigned argc, JS::Value* vp);
bool ZebJSRunCommandInBg(JSContext* cx, unsigned argc, JS::Value* vp);

// Defines both functions on the global object and, when no one has, installs ZebJSBgCommandDone as
// the handler of finished background commands.
ZEB_JS_RESULT ZebJSDefineCommandFunctions(JSContext* cx, JS::HandleObject global);

// The end of a background command on the user-interface thread (what the widget's main window does
// with its completion): takes the record of that id out of the table, makes the current event,
// sets the target variable and runs the global action.
void ZebJSBgCommandDone(int id);
