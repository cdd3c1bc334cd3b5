/*
 * Puts counting definitions of five fontconfig functions in front of the real ones: each finds the
 * next definition of its own name, adds one to an atomic counter, and passes arguments and result
 * through unchanged. The counters are not reset, so the calls made by one piece of work are the
 * difference between two snapshots. A zero difference proves something only when the interposition
 * check returns true.
 */
#include "tests/support/FontconfigCalls.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> g_match{0};
std::atomic<int> g_sort{0};
std::atomic<int> g_list{0};
std::atomic<int> g_renderPrepare{0};
std::atomic<int> g_substitute{0};

template <class Function>
Function Next(const char* name) {
    // RTLD_NEXT searches after the object holding this code; a default lookup could return the
    // counting definition itself, which would then call itself without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// fontconfig's types are opaque here: only the symbols matter, and every argument is passed on.
extern "C" {

void* FcFontMatch(void* config, void* pattern, int* result) {
    // Looked up once, on the first call; later calls reuse the pointer.
    static const auto next = Next<void* (*)(void*, void*, int*)>("FcFontMatch");
    ++g_match;
    return next(config, pattern, result);
}

void* FcFontSort(void* config, void* pattern, int trim, void** charset, int* result) {
    static const auto next = Next<void* (*)(void*, void*, int, void**, int*)>("FcFontSort");
    ++g_sort;
    return next(config, pattern, trim, charset, result);
}

void* FcFontList(void* config, void* pattern, void* objectSet) {
    static const auto next = Next<void* (*)(void*, void*, void*)>("FcFontList");
    ++g_list;
    return next(config, pattern, objectSet);
}

void* FcFontRenderPrepare(void* config, void* pattern, void* font) {
    static const auto next = Next<void* (*)(void*, void*, void*)>("FcFontRenderPrepare");
    ++g_renderPrepare;
    return next(config, pattern, font);
}

int FcConfigSubstitute(void* config, void* pattern, int kind) {
    static const auto next = Next<int (*)(void*, void*, int)>("FcConfigSubstitute");
    ++g_substitute;
    return next(config, pattern, kind);
}

}  // extern "C"

namespace qztest {

FontconfigCalls CountedFontconfigCalls() {
    // Five separate loads, so calls on other threads meanwhile may show in some counts and not in
    // others.
    return FontconfigCalls{g_match.load(), g_sort.load(), g_list.load(), g_renderPrepare.load(),
                           g_substitute.load()};
}

bool FontconfigCallsAreCounted() {
    // The definition the dynamic linker hands out for the name is this file's when it interposes.
    void* const resolved = dlsym(RTLD_DEFAULT, "FcFontMatch");
    return resolved == reinterpret_cast<void*>(&FcFontMatch);
}

}  // namespace qztest
