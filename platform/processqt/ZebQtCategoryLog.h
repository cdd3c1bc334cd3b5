#pragma once
// The engine's Qt logging categories (every category whose name begins with "quillomatics.") on the
// platform's one path of log lines: a Qt message handler that hands each of their messages to
// ZebCategoryLog with its category and level, so that they reach what the Qt-free layers' lines
// reach (the log functions and the debug window once the core routes them there, else stderr).
// Messages of other categories, and fatal ones, go on to the handler installed before. Qt's
// category rules (QT_LOGGING_RULES) still decide which messages are made at all. The application
// installs it at start-up, once its QCoreApplication exists; installing it again does nothing.
// Thread: installed on the user-interface thread; messages may come from any thread.
void ZebForwardQtCategoryLog();
