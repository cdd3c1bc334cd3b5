// Resident memory of one script context: the engine's (global, standard classes and the engine's
// classes, watchdog, bindings) against a bare one (global and standard classes), each made in a
// child process of its own and measured after a full collection, five times each. Prints one line
// per kind with the median resident memory before and after and the median growth, in KiB.
#include <js/GCAPI.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Realm.h>
#include <jsapi.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "script/ZebJSContext.h"
#include "script/ZebJSHost.h"

namespace {

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                              nullptr};

// A bare context as an embedder without any classes of its own would make it.
long BareContextGrowth(long& before) {
    before = ResidentKiB();
    if (!JS_Init()) return -1;
    JSContext* cx = JS_NewContext(ZebJSContext::kHeapLimitBytes);
    if (cx == nullptr || !JS::InitSelfHostedCode(cx)) return -1;
    long after = 0;
    {
        JS::RealmOptions options;
        JS::RootedObject global(
            cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
        if (global == nullptr) return -1;
        JSAutoRealm realm(cx, global);
        if (!JS::InitRealmStandardClasses(cx)) return -1;
        JS_GC(cx, JS::GCReason::API);
        after = ResidentKiB();
    }
    JS_DestroyContext(cx);
    return after;
}

long EngineContextGrowth(long& before) {
    before = ResidentKiB();
    if (ZebJSCreateContext() != 0) return -1;
    ZebJSGetContext()->CollectGarbage();
    const long after = ResidentKiB();
    (void)ZebJSDestroyContext();
    return after;
}

constexpr int kRepetitions = 5;

struct Sample {
    long before = 0;
    long after = -1;
};

// One measurement in a fresh child process; the child reports through a pipe.
Sample MeasureOnce(long (*measure)(long&)) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Sample sample;
        sample.after = measure(sample.before);
        const ssize_t written = write(fds[1], &sample, sizeof sample);
        std::_Exit(written == static_cast<ssize_t>(sizeof sample) ? 0 : 1);
    }
    close(fds[1]);
    Sample sample;
    if (read(fds[0], &sample, sizeof sample) != static_cast<ssize_t>(sizeof sample)) sample = {};
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return sample;
}

long Median(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(const char* kind, long (*measure)(long&)) {
    std::vector<long> before, after, growth;
    for (int i = 0; i < kRepetitions; ++i) {
        const Sample sample = MeasureOnce(measure);
        if (sample.after < 0) {
            std::printf("%-16s failed\n", kind);
            return;
        }
        before.push_back(sample.before);
        after.push_back(sample.after);
        growth.push_back(sample.after - sample.before);
    }
    std::printf("%-16s before %7ld KiB   after %7ld KiB   growth %7ld KiB (medians of %d)\n", kind,
                Median(before), Median(after), Median(growth), kRepetitions);
}

}  // namespace

int main() {
    Measure("bare context", &BareContextGrowth);
    Measure("engine context", &EngineContextGrowth);
    return 0;
}
