/*
 * Hands each diagnostic line to a process-wide sink held in one atomic, or to stderr while none is
 * set.
 */
#include "platform/registry/RegistryDiagnostic.h"

#include <atomic>
#include <cstdio>

#include "platform/registry/RegistryStore.h"

namespace {

std::atomic<RegistryStore::DiagnosticSink> g_sink{nullptr};

}  // namespace

void RegistryDiagnose(const std::string& line) {
    if (RegistryStore::DiagnosticSink sink = g_sink.load()) {
        sink(line);
    } else {
        std::fprintf(stderr, "Quillomatics registry: %s\n", line.c_str());
    }
}

RegistryStore::DiagnosticSink RegistryStore::SetDiagnosticSink(DiagnosticSink sink) {
    // The displaced sink is returned so that a caller can put it back.
    return g_sink.exchange(sink);
}
