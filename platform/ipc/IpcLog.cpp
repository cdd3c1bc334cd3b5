/*
 * Each function generated here packs its printf-style arguments into a va_list and hands them to
 * ZebCategoryLogV with the shared category and its own severity.
 */
#include "platform/ipc/IpcLog.h"

#include <cstdarg>

#include "platform/ZebCategoryLog.h"

namespace qz {

// The list is started and ended in the same function, as the language requires.
#define QZ_IPC_LOG_FUNCTION(name, level)                       \
    void name(const char* format, ...) {                       \
        std::va_list args;                                     \
        va_start(args, format);                                \
        ZebCategoryLogV(kIpcLogCategory, level, format, args); \
        va_end(args);                                          \
    }

QZ_IPC_LOG_FUNCTION(IpcLogDebug, ZebCategoryLogLevel::Debug)
QZ_IPC_LOG_FUNCTION(IpcLogInfo, ZebCategoryLogLevel::Info)
QZ_IPC_LOG_FUNCTION(IpcLogWarning, ZebCategoryLogLevel::Warning)
QZ_IPC_LOG_FUNCTION(IpcLogCritical, ZebCategoryLogLevel::Critical)

#undef QZ_IPC_LOG_FUNCTION

}  // namespace qz
