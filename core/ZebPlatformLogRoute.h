#pragma once
// The route of the platform layers' lines (ZebCategoryLog: the settings store, the messages and
// process layers, and the engine's Qt logging categories) to the log functions and so to the debug
// window. Installing a log sink (ZebSetLogSink) turns the route on, removing it turns it off again.
// A line becomes "<category>: <text>": a debug line a verbose one, an info line an info one, a
// warning a timed line, a critical line an error (which shows the window); the debug level decides
// as for every line. Each line is also written to stderr as the platform layers write it without a
// route, unless QUILLOMATICS_LOG_STDERR already copies the log there, so nothing that was seen
// before goes unseen when the debug level is off. The log functions belong to the user-interface
// thread: a line from any other thread, or one logged while a line is on its way (by the sink
// itself), goes to stderr only.
// Thread: switched on and off on the user-interface thread, the one that installs the log sink.

// On: platform lines go to the log functions (the previous platform sink is remembered). Off: the
// platform sink goes back to what it was, unless something else replaced the route meanwhile.
void ZebRoutePlatformLog(bool on) noexcept;
