#pragma once
// Log category of the message layer ("quillomatics.ipc"); the application routes Qt's log output
// to its own sinks.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcQzIpc)
