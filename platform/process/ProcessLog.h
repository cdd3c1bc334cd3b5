#pragma once
// Log category of the process layer ("quillomatics.process"); the application routes Qt's log
// output to its own sinks.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcQzProcess)
