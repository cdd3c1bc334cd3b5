#pragma once
// The log lines of the process layer, under the category "quillomatics.process" (ZebCategoryLog says
// where they go).
namespace qz {

inline constexpr const char* kProcessLogCategory = "quillomatics.process";

void ProcessLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qz
