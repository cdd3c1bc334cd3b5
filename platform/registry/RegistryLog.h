#pragma once
// The diagnostic lines of the settings store, warnings under the category "quillomatics.registry"
// (ZebCategoryLog says where they go). Thread: any.
#include <string>

inline constexpr const char* kRegistryLogCategory = "quillomatics.registry";

void RegistryLogWarning(const std::string& line);
