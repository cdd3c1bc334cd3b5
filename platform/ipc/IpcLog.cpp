#include "platform/ipc/IpcLog.h"

Q_LOGGING_CATEGORY(lcQzIpc, "quillomatics.ipc")
