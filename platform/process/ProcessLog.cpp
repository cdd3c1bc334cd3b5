#include "platform/process/ProcessLog.h"

Q_LOGGING_CATEGORY(lcQzProcess, "quillomatics.process")
