/*
 * Passes a line on through a fixed "%s" format, so percent signs in it print as they are.
 */
#include "platform/registry/RegistryLog.h"

#include "platform/ZebCategoryLog.h"

void RegistryLogWarning(const std::string& line) {
    ZebCategoryLog(kRegistryLogCategory, ZebCategoryLogLevel::Warning, "%s", line.c_str());
}
