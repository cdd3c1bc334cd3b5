#pragma once
// The log lines of the messages layer, under the category "quillomatics.ipc" (ZebCategoryLog says
// where they go).
namespace qz {

inline constexpr const char* kIpcLogCategory = "quillomatics.ipc";

void IpcLogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void IpcLogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void IpcLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void IpcLogCritical(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qz
