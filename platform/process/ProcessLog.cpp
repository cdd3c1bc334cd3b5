/*
 * Hands printf-style warnings on as a va_list to the category log, under the process layer's
 * category.
 */
#include "platform/process/ProcessLog.h"

#include <cstdarg>

#include "platform/ZebCategoryLog.h"

namespace qz {

void ProcessLogWarning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    ZebCategoryLogV(kProcessLogCategory, ZebCategoryLogLevel::Warning, format, args);
    va_end(args);
}

}  // namespace qz
