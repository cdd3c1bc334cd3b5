// Any bytes as a widget description go through what opening a widget does with them: decoded as the
// open sequence decodes a description file, read by the loader into a runtime of their own with the
// real element objects, views and widget windows on the offscreen platform and the real script host,
// then every element is deleted and the garbage collected. Nothing may crash, leak or hang. The
// folder the description is read in holds a script, a picture, a folder and a FIFO, so that action
// texts and sources naming them reach the file rules. Web addresses are never fetched, and hot keys
// are grabbed in memory only.
#include <js/GCAPI.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/QZBuffer.h"
#include "core/ZebHotKeyRegistry.h"
#include "core/ZebLogContext.h"
#include "core/ZebReadFile.h"
#include "core/ZebWidgetLoader.h"
#include "core/ZebWidgetRuntime.h"
#include "fuzz/support/FuzzFolders.h"
#include "render/ZebQtTimerService.h"
#include "render/ZebRenderElementFactory.h"
#include "render/ZebUrlFetcher.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSHost.h"
#include "tests/core/FakeHotKeyBackend.h"

namespace {

// A fresh context after this many inputs drops the global names the earlier ones defined.
constexpr int kInputsPerContext = 256;

class NoFetches final : public ZebUrlFetcher {
public:
    int FetchToFile(const QZString&, const QZString&, int) override { return 0; }
};

struct Services {
    ZebRenderElementFactory elements;
    ZebQtTimerService timers;
    NoFetches fetcher;
    FakeHotKeyBackend hotKeys;
    QZString descriptionPath;
    int inputs = 0;
};
Services* g_services = nullptr;

// libFuzzer reads its arguments after the initialisation hook: the paths among them (corpus folders,
// where findings go) are made absolute here, before the description folder becomes the current one.
void MakePathArgumentsAbsolute(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    const std::filesystem::path here = std::filesystem::current_path();
    const auto absolute = [&here](std::string_view path) {
        return path.empty() || path.front() == '/' ? std::string(path) : (here / path).string();
    };
    constexpr std::string_view kPathFlags[] = {
        "-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=", "-features_dir="};
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && !argument.empty() && argument.front() != '-') argument = absolute(argument);
        for (std::string_view flag : kPathFlags) {
            if (argument.compare(0, flag.size(), flag) == 0)
                argument = std::string(flag) + absolute(std::string_view(argument).substr(flag.size()));
        }
        texts.push_back(std::move(argument));
    }
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    *argv = pointers.data();
}

}  // namespace

// The script engine keeps memory it allocated with malloc referenced only from its own mapped
// garbage-collected heap, which the leak checker does not scan; between inputs that memory looks
// leaked. fontconfig keeps what it matched for a font family the first time in caches of the same
// kind. Leaks whose allocation passes through either are theirs; ours are still reported.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libmozjs-102.so\nleak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    MakePathArgumentsAbsolute(argc, argv);
    // Everything the run writes stays in one temporary folder: settings, data, Qt's runtime folder,
    // and the folder the descriptions are read in.
    static QTemporaryDir dir;
    FuzzUsePrivateHome(dir);
    FuzzUsePrivateRuntimeFolder(dir);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int appArgc = 1;
    static char name[] = "fuzz_widget_loader";
    static char* appArgv[] = {name, nullptr};
    static QApplication app(appArgc, appArgv);

    const QString work = dir.filePath(QStringLiteral("widget"));
    QDir().mkpath(work + QStringLiteral("/Images"));
    QDir().mkpath(work + QStringLiteral("/folder"));
    QFile script(work + QStringLiteral("/script.js"));
    if (script.open(QIODevice::WriteOnly)) script.write("var loaded = 1 &lt; 2;\n");
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    picture.save(work + QStringLiteral("/Images/dot.png"), "PNG");
    ::mkfifo((work + QStringLiteral("/pipe")).toLocal8Bit().constData(), 0600);
    if (::chdir(work.toLocal8Bit().constData()) != 0) std::abort();

    static Services services;
    services.descriptionPath = QZString((work + QStringLiteral("/main.zeb")).toUtf8().constData());
    ZebWidgetRuntime::Instance();
    ZebSetElementFactory(&services.elements);
    ZebSetTimerService(&services.timers);
    ZebSetUrlFetcher(&services.fetcher);
    ZebSetHotKeyBackend(&services.hotKeys);
    if (ZebJSCreateContext() != 0) std::abort();
    g_services = &services;
    // One load of every kind of element first: the process-wide tables the elements use (timers,
    // hot keys, fonts, texts) come into being now, so they outlive the context's end at exit.
    static const char kWarmUp[] =
        "<widget><window name=\"w\"><image src=\"Images/dot.png\"/><text data=\"t\"/><textarea/>"
        "</window><timer interval=\"1\" ticking=\"1\">x();</timer><hotkey key=\"F7\" onKeyDown=\"x();\"/>"
        "<preference name=\"p\"/><about-box><about-text data=\"a\"/></about-box></widget>";
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(kWarmUp), sizeof kWarmUp - 1);
    // The context goes at exit before the services and the application it uses.
    std::atexit([] {
        g_services = nullptr;
        ZebJSDestroyContext();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_services == nullptr) return 0;
    QZBuffer bytes;
    bytes.Append(data, static_cast<int>(size));
    const int noPreference = -1;
    const QZString text = ZebReadFile(bytes, noPreference);

    {
        ZebWidgetRuntime runtime;
        ZebSetLogContext(&runtime);
        ZebWidgetLoader loader(g_services->descriptionPath, g_services->descriptionPath);
        QZString required;
        const int code = loader.ReadWidget(text, runtime, QZString("2.1"), required, noPreference);
        if (code < ZebWidgetLoader::kLoaded || code > ZebWidgetLoader::kOtherPlatform) std::abort();
        if ((code == ZebWidgetLoader::kLoaded) != runtime.IsLoaded()) std::abort();
        runtime.DeleteAllElements();
        ZebSetLogContext(&ZebWidgetRuntime::Instance());
    }
    ZebJSGetContext()->CollectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (++g_services->inputs % kInputsPerContext == 0) {
        ZebJSDestroyContext();
        if (ZebJSCreateContext() != 0) std::abort();
    }
    return 0;
}
