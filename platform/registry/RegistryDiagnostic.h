#pragma once
// Where the registry stand-in's diagnostic lines go: the sink installed through
// RegistryStore::SetDiagnosticSink, else stderr. Thread: any.
#include <string>

void RegistryDiagnose(const std::string& line);
