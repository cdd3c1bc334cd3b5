#pragma once
// A second start of the engine while a manager runs: it hands the widget it was given to the
// running manager ("QuillomaticsOpenWidgetMessage" with the path, sent, so the manager has taken
// it before this process ends) and ends. It needs no display and no Qt application: the look for
// the manager and the send are made on the messages layer directly, so a start from a shell on a
// machine without a display hands its widget over too.
// Thread: the main thread, before the application exists.
#include <string>

enum class ZebHandOverResult {
    NoManager,   // no manager runs: this start becomes the manager
    HandedOver,  // a manager runs and has the path (or no path was given)
    Failed,      // a manager runs but did not take the path (logged)
};

// The path is sent as it is; callers make it absolute first (ZebAbsoluteWidgetPath).
ZebHandOverResult ZebHandOverToManager(const std::string& widgetPath);
