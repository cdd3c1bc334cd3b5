// Generated script text run against a widget's set of bound elements - a window with an image, a
// text, a text area, a hot key, a menu item and a timer, all made as the loader makes them, and
// system.event - must neither crash, nor leak, nor leave anything unsound behind. The bytes choose
// statements (assignments of awkward values to every property, method calls with every argument
// count, constructors, cross-class assignments, collections in the middle of a run); each input is
// one run, which ends with the collection and the redraw pass, and then one more run drops what the
// input kept; the next input starts from a freshly loaded set. Animations run on a manual clock, so
// they take no time.
#include <jsapi.h>
#include <jsfriendapi.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ZebElementFactory.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebObjHotKey.h"
#include "core/ZebObjImage.h"
#include "core/ZebObjText.h"
#include "core/ZebObjTextArea.h"
#include "core/ZebObjTimer.h"
#include "core/ZebObjWindow.h"
#include "core/ZebWidgetRuntime.h"
#include "fuzz/support/FuzzFolders.h"
#include "platform/ZebClockManual.h"
#include "render/ZebRenderElementFactory.h"
#include "render/ZebWindowPass.h"
#include "script/ZebJSContext.h"
#include "script/ZebJSCreateObjects.h"
#include "script/ZebJSHost.h"
#include "script/ZebRedrawPass.h"

namespace {

// The objects statements work on: the loaded elements (never reassigned) and four variables.
constexpr const char* kTargets[] = {
    "w", "img", "txt", "ta", "hk", "mi", "tm", "system.event", "v0", "v1", "v2", "v3",
};
constexpr const char* kVariables[] = {"v0", "v1", "v2", "v3"};

// Every declared property of the classes, and some that none declares.
constexpr const char* kProperties[] = {
    "name",
    "hOffset",
    "vOffset",
    "width",
    "height",
    "zOrder",
    "opacity",
    "alignment",
    "hAlign",
    "vAlign",
    "tracking",
    "tooltip",
    "window",
    "contextMenuItems",
    "onMouseDown",
    "onMouseUp",
    "onMouseEnter",
    "onMouseExit",
    "onMouseMove",
    "onKeyDown",
    "onKeyUp",
    "onKeyPress",
    "onDragEnter",
    "onDragExit",
    "onDragDrop",
    "onMultiClick",
    "onContextMenu",
    "onGainFocus",
    "onLoseFocus",
    "src",
    "srcWidth",
    "srcHeight",
    "rotation",
    "hRegistrationPoint",
    "vRegistrationPoint",
    "useFileIcon",
    "clipRect",
    "fillMode",
    "tileOrigin",
    "colorize",
    "hslTinting",
    "hslAdjustment",
    "data",
    "text",
    "font",
    "size",
    "style",
    "scrolling",
    "truncation",
    "color",
    "colour",
    "bgOpacity",
    "bgColor",
    "bgColour",
    "editable",
    "lines",
    "columns",
    "spellcheck",
    "scrollbar",
    "secure",
    "title",
    "shadow",
    "visible",
    "level",
    "onFirstDisplay",
    "locked",
    "interval",
    "ticking",
    "onTimerFired",
    "modifier",
    "key",
    "enabled",
    "checked",
    "onSelect",
    "screenX",
    "x",
    "modifiers",
    "keyString",
    "type",
    "clickCount",
    "foo",
};

constexpr const char* kMethods[] = {
    "fade",           "slide",        "moveTo", "reload", "focus", "select", "replaceSelection",
    "rejectKeyPress", "recalcShadow", "reset",
};

constexpr const char* kConstructors[] = {"Image", "Text",   "TextArea", "Window",
                                         "Timer", "HotKey", "MenuItem"};

constexpr const char* kValues[] = {
    "0",
    "-1",
    "1",
    "2.5",
    "-0.5",
    "255",
    "300",
    "NaN",
    "Infinity",
    "-Infinity",
    "1e300",
    "-1e300",
    "2147483648",
    "-2147483649",
    "4294967297",
    "''",
    "'up'",
    "'upleft'",
    "'downright reset'",
    "'#ff8000'",
    "'#12345678'",
    "'1, 2, 3, 4'",
    "'2147483647, 2147483647, 9, 9'",
    "'10, 20, 30'",
    "'h: 1; s: 2'",
    "'tile'",
    "'bottomRight'",
    "'bold italic'",
    "'autoLeft'",
    "'end'",
    "'floating'",
    "'desktop'",
    "'9lives'",
    "'control+shift'",
    "'F8'",
    "'a'",
    "'\\uD800'",
    "'\\uDC00x\\uD800'",
    "'%s%n%x'",
    "'a\\u0000b'",
    "'Resources/none.png'",
    "'/'",
    "'\\\\ '",
    "'x'.repeat(5000)",
    "null",
    "undefined",
    "true",
    "false",
    "{}",
    "[]",
    "[mi]",
    "[mi, 5, null, img, mi]",
    "function () { v0 = 1; }",
    "Symbol('s')",
    "{valueOf: function () { throw 1; }}",
    "{toString: function () { collect(); return 'x'; }}",
    "{valueOf: function () { collect(); return 3; }}",
    "w",
    "img",
    "txt",
    "ta",
    "hk",
    "mi",
    "tm",
    "system.event",
    "v0",
    "v1",
    "new Image()",
    "new Image(w)",
    "new Text(w)",
    "new TextArea()",
    "new Window()",
    "new MenuItem()",
    "new Timer()",
    "new HotKey()",
};

// Durations stay short: a long one would only take more steps of the same animation.
constexpr const char* kDurations[] = {"0", "1", "3", "-5", "NaN", "'2'", "{}", "undefined"};

// A collection in the middle of a run, as the engine may start one at any allocation.
bool Collect(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS_GC(cx, JS::GCReason::API);
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    std::uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    template <std::size_t N>
    const char* Pick(const char* const (&list)[N]) {
        return list[Next() % N];
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

std::string Arguments(Bytes& bytes) {
    const int count = bytes.Next() % 5;
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        text += i == 2 ? bytes.Pick(kDurations) : bytes.Pick(kValues);
    }
    return text;
}

std::string Statement(Bytes& bytes) {
    switch (bytes.Next() % 8) {
        case 0:
        case 1:
            return std::string(bytes.Pick(kTargets)) + "." + bytes.Pick(kProperties) + " = " +
                   bytes.Pick(kValues);
        case 2:
            return std::string(bytes.Pick(kVariables)) + " = " + bytes.Pick(kTargets) + "." +
                   bytes.Pick(kProperties);
        case 3:
        case 4:
            return std::string(bytes.Pick(kTargets)) + "." + bytes.Pick(kMethods) + "(" + Arguments(bytes) +
                   ")";
        case 5:
            return std::string(bytes.Pick(kVariables)) + " = new " + bytes.Pick(kConstructors) + "(" +
                   Arguments(bytes) + ")";
        case 6:
            return std::string(bytes.Pick(kVariables)) + " = " + bytes.Pick(kValues);
        default:
            return "collect()";
    }
}

// The runtime's elements of the loaded set (the menu item and the timer belong to their objects).
std::vector<ZebObject*> g_loaded;

// The elements a widget file would give, made and bound as the loader does, in place of the ones
// an earlier input worked on: every input starts from the same widget.
void LoadElements() {
    ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
    // Views before their window; an element a run deleted already is simply not found.
    for (ZebObject* element : g_loaded) runtime.RemoveElement(element);
    g_loaded.clear();
    auto window = std::make_unique<ZebObjWindow>();
    ZebObjWindow* w = window.get();
    runtime.RegisterWindow(QZString("w"), std::move(window));
    auto image = std::make_unique<ZebObjImage>();
    ZebObjImage* img = image.get();
    auto text = std::make_unique<ZebObjText>();
    ZebObjText* txt = text.get();
    auto area = std::make_unique<ZebObjTextArea>();
    ZebObjTextArea* ta = area.get();
    auto hotKey = std::make_unique<ZebObjHotKey>();
    ZebObjHotKey* hk = hotKey.get();
    if (!runtime.RegisterImage(QZString("img"), std::move(image)) ||
        !runtime.RegisterText(QZString("txt"), std::move(text)) ||
        !runtime.RegisterTextArea(QZString("ta"), std::move(area)) ||
        !runtime.RegisterHotKey(QZString("hk"), std::move(hotKey))) {
        std::abort();
    }
    g_loaded = {hk, ta, txt, img, w};
    img->SetParentWindow(w);
    txt->SetParentWindow(w);
    ta->SetParentWindow(w);
    auto item = std::make_unique<ZebObjContextMenuItem>();
    item->SetName(QZString("mi"));
    auto timer = std::make_unique<ZebObjTimer>();
    timer->SetName(QZString("tm"));
    if (ZebJSCreateWindowObject("w", w) != 0 || ZebJSCreateImageObject("img", img) != 0 ||
        ZebJSCreateTextObject("txt", txt) != 0 || ZebJSCreateTextAreaObject("ta", ta) != 0 ||
        ZebJSCreateHotKeyObject("hk", hk) != 0 || ZebJSCreateMenuItemObject("mi", std::move(item)) != 0 ||
        ZebJSCreateTimerObject("tm", std::move(timer)) != 0) {
        std::abort();
    }
}

class RenderingPass final : public ZebRedrawPass {
public:
    void Run() override { ZebUpdateCustomView(); }
};

ZebJSContext* g_host = nullptr;

}  // namespace

// The engine keeps its objects in memory it maps itself, which the leak checker does not search, so
// what only its objects point to would count as leaked; what the engine allocates is left out of the
// check (our allocations stay in it, the engine's library is not instrumented anyway). Fontconfig's
// caches, made on the first text drawn, likewise.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libmozjs-102.so\nleak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Everything the run writes stays in one temporary folder removed at exit: the home and XDG
    // folders (windows keep their positions in the settings store there), and Qt's runtime folder
    // when the session names none.
    static QTemporaryDir dir;
    FuzzUsePrivateHome(dir);
    FuzzUsePrivateRuntimeFolder(dir);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz_script_classes";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    static ZebClockManual clock;
    ZebSetClock(&clock);
    ZebInstallRenderElementFactory();
    static RenderingPass pass;
    ZebSetRedrawPass(&pass);
    if (ZebJSCreateContext() != 0) std::abort();
    g_host = ZebJSGetContext();
    JSContext* cx = g_host->GetContext();
    JS::RootedObject global(cx, g_host->GetGlobal());
    if (!JS_DefineFunction(cx, global, "collect", &Collect, 0, 0)) std::abort();
    LoadElements();
    // Qt makes some of its process-wide state on first use and registers its teardown then; one run
    // that draws, animates and destroys every kind of element makes it before the teardown of the
    // elements is registered, so at exit the elements and views go while Qt still stands.
    constexpr const char* kWarmUp =
        "(function () { var v = new Window(); var i = new Image(v); i.src = 'Resources/none.png';"
        "var t = new Text(v); t.data = 'warm'; var a = new TextArea(v); a.data = 'up'; a.focus();"
        "v.visible = 1; t.fade(0, 255, 1); v.moveTo(5, 5, 1); txt.data = 'loaded'; })();";
    (void)g_host->RunScriptText(QZString(kWarmUp), QZString("warm-up"), QZString(), 1, true);
    std::atexit([] { (void)ZebJSDestroyContext(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LoadElements();
    Bytes bytes(data, size);
    std::string script = "var v0, v1, v2, v3;\n";
    for (int count = 0; count < 48 && !bytes.Empty(); ++count)
        script += "try { " + Statement(bytes) + "; } catch (e) {}\n";
    (void)g_host->RunScriptText(QZString(script.c_str()), QZString("fuzz"), QZString(), 1, true);
    (void)g_host->RunScriptText(QZString("v0 = v1 = v2 = v3 = undefined;"), QZString("fuzz"), QZString(), 1,
                                true);
    return 0;
}
