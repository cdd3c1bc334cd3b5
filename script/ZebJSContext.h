#pragma once
// ZebJSContext: the one script engine of a process (SpiderMonkey 102). It owns the engine context,
// the global object of class "global" with the standard classes and the engine's host classes,
// the job queue, the interrupt callback and its watchdog, and the automatic-update switch. Every
// run of widget script goes through it; each run ends with one full garbage collection and, while
// automatic updates are on or a redraw was forced, one redraw pass. It is the widget runtime's
// action runner while it lives.
// Element objects and their script objects: a finalizer only unbinds its element and takes it out
// of its owner's hands; the element is deleted after the collection returns (never inside it). When
// the context goes (at process end), every element is deleted first - the runtime's views before
// their windows, then the elements that scripts own, in creation order - so no finalizer at the
// engine's teardown has anything left to do.
// The engine is started once per process (JS_Init cannot follow JS_ShutDown) and shut down when
// the process exits, so a context may be made again after one was destroyed.
// Thread: the user-interface thread creates, uses and destroys it; only the watchdog runs elsewhere.
#include <jsapi.h>
#include <jsfriendapi.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/QZString.h"
#include "core/ZebActionRunner.h"
#include "script/ZebJSAtoms.h"
#include "script/ZebJSNative.h"

class ZebJSBinding;
class ZebJSHandlerFunction;
class ZebJSRoot;
class ZebJSWatchdog;
class ZebObject;

// Who deletes an element once its script object is finalized.
enum class ZebJSOwner {
    kNobody,   // the element lives on (preference records)
    kRuntime,  // the widget runtime removes and deletes it (images, texts, windows, hot keys)
    kScript,   // the script object owned it (timers, menu items): it is deleted
};

class ZebJSContext final : public ZebActionRunner {
public:
    class CantCreateContext : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The engine's heap limit. 2 MB, the size the widgets' original engine ran with, cannot hold
    // the engine's own start-up any more.
    static constexpr uint32_t kHeapLimitBytes = 64u * 1024u * 1024u;
    // How deep native code may recurse into script before the engine reports "too much recursion".
    static constexpr size_t kNativeStackQuotaBytes = 1024u * 1024u;
    // How often a running script checks in with the interrupt callback.
    static constexpr std::chrono::milliseconds kInterruptPeriod{100};

    // Throws CantCreateContext when any step fails.
    ZebJSContext();
    ~ZebJSContext() override;
    ZebJSContext(const ZebJSContext&) = delete;
    ZebJSContext& operator=(const ZebJSContext&) = delete;

    // The holder of an engine context (its private pointer).
    static ZebJSContext* From(JSContext* cx) noexcept {
        return static_cast<ZebJSContext*>(JS_GetContextPrivate(cx));
    }

    JSContext* GetContext() const noexcept { return m_cx; }
    JSObject* GetGlobal() const noexcept;
    JS::HandleObject Global() const noexcept;
    const ZebJSAtoms& Atoms() const noexcept { return m_atoms; }

    bool GetAutomaticUpdates() const noexcept { return m_automaticUpdates; }
    void SetAutomaticUpdates(bool on) noexcept { m_automaticUpdates = on; }

    // --- running script
    // Runs the action's kept function (with the global object as `this`) or evaluates its script
    // text with the global object as scope and `this`, under the file label "<label>:<file>" (the
    // label alone without a file) from the action's line; then runs the pending jobs (outermost run
    // only), reports a failure and collects. False for an action with nothing to run (nothing is
    // logged or collected then) and when the script failed. The element never changes the scope.
    [[nodiscard]] bool RunAction(const ZebAction& action, ZebObject* element, const QZString& label,
                                 bool quiet);
    // Runs the text as an action of no event.
    [[nodiscard]] bool RunScriptText(const QZString& script, const QZString& label, const QZString& file,
                                     int line, bool quiet);
    // The same, giving the string form of the script's completion value too: nothing when the value
    // is undefined or the run failed. A completion value whose string form throws fails the run.
    [[nodiscard]] bool RunScriptText(const QZString& script, const QZString& label, const QZString& file,
                                     int line, bool quiet, std::optional<QZString>& resultText);
    // The step after every run: full collection, deletion of the elements finalized by it, then the
    // redraw pass when a redraw was forced (clearing the flag) or automatic updates are on. The
    // collection is left out when it could finalize no element (see CollectionCanFinalize), little
    // was allocated since the last one and the last one is only a few runs back: it would only
    // give back memory.
    void CollectGarbage();
    // Full collection (on the same terms), then the redraw pass whatever the switches say.
    void CollectAndRedraw();
    // How many bytes of engine heap may pile up uncollected between runs.
    static constexpr uint32_t kUncollectedBytes = 64u * 1024u;
    // How many runs in a row may go without a collection: what the engine holds outside its own
    // heap (the text of strings, the elements of arrays) is not counted above.
    static constexpr int kMaxRunsWithoutCollection = 10;

    // Where the innermost run of script text began (its file label and first line), for messages
    // about the script that is running; false when none runs, or the innermost run is a handler
    // function.
    bool GetRunOrigin(QZString& fileLabel, int& line) const;

    // A test seam: called at every interrupt; false ends the running script without a message.
    void SetInterruptHook(std::function<bool()> hook) { m_interruptHook = std::move(hook); }

    // --- the class framework's side
    // The prototype made for a class at set-up, or null.
    JSObject* GetPrototype(const JSClass* clasp) const noexcept;
    ZEB_JS_RESULT RegisterPrototype(JSContext* cx, const JSClass* clasp, JS::HandleObject prototype);

    // Takes ownership of an element that its script object owns (ZebJSOwner::kScript).
    ZebObject* AdoptElement(std::unique_ptr<ZebObject> element);
    // Called by finalizers (no engine calls): hands the element to whoever deletes it, which
    // happens after the collection.
    void ElementFinalized(ZebObject* element, ZebJSOwner owner) noexcept;
    // Deletes what the last collections finalized.
    void DeleteFinalizedElements();

    // Bindings register themselves so that the ones still alive when the context goes can forget
    // their objects in time.
    void AddBinding(ZebJSBinding* binding);
    void RemoveBinding(ZebJSBinding* binding) noexcept;
    // The bound object is the value of the holder's own property id, and the holder lives as long
    // as the context (the global object, a class's prototype). While that stays so the object is
    // reachable, and a collection cannot finalize it.
    void AnchorBinding(JS::HandleObject object, JS::HandleObject holder, JS::HandleId id);
    // The same for roots, which are released before the engine context goes.
    void AddRoot(ZebJSRoot* root);
    void RemoveRoot(ZebJSRoot* root) noexcept;

protected:
    // The runner's entry, for the widget runtime's events and the timers.
    bool DoRunAction(const ZebAction& action, ZebObject* element, const char* label, bool quiet) override;

private:
    struct ContextDeleter {
        void operator()(JSContext* cx) const noexcept;
    };
    class EnvironmentPreparer final : public js::ScriptEnvironmentPreparer {
    public:
        JSContext* cx = nullptr;
        void invoke(JS::HandleObject global, Closure& closure) override;
    };
    class RunScope;

    static bool InterruptCallback(JSContext* cx);
    bool Run(const ZebAction& action, const QZString& label, bool quiet, std::optional<QZString>* resultText);
    bool Evaluate(const QZString& script, const QZString& fileLabel, int line, JS::MutableHandleValue result);
    bool CallHandler(const ZebJSHandlerFunction& handler);
    void RunRedrawPass();
    void Collect();
    bool CollectionCanFinalize();

    // Declared in the order they are made; members go in reverse, the engine context last.
    std::unique_ptr<JSContext, ContextDeleter> m_context;
    JSContext* m_cx = nullptr;
    EnvironmentPreparer m_preparer;
    std::unique_ptr<ZebJSWatchdog> m_watchdog;
    std::unique_ptr<JS::PersistentRootedObject> m_global;
    std::optional<JSAutoRealm> m_realm;
    std::map<const JSClass*, std::unique_ptr<JS::PersistentRootedObject>> m_prototypes;
    ZebJSAtoms m_atoms;

    struct RunOrigin {
        QZString fileLabel;  // empty for a handler function
        int line = 0;
    };

    bool m_automaticUpdates = true;
    int m_runDepth = 0;
    std::vector<RunOrigin> m_runOrigins;  // innermost last
    std::function<bool()> m_interruptHook;

    struct Anchor {
        JSObject* holder;  // lives as long as the context
        std::unique_ptr<JS::PersistentRootedId> id;
    };

    std::unordered_set<ZebJSBinding*> m_bindings;
    std::unordered_map<ZebJSBinding*, Anchor> m_anchors;
    // Since the last collection after a run: a binding was made or a root released, so an object
    // may have become unreachable that no anchor speaks for.
    bool m_collectionDue = true;
    uint32_t m_bytesAfterCollection = 0;
    int m_runsWithoutCollection = 0;
    std::unordered_set<ZebJSRoot*> m_roots;
    std::vector<std::unique_ptr<ZebObject>> m_ownedElements;      // in creation order
    std::vector<std::unique_ptr<ZebObject>> m_finalizedElements;  // owned ones awaiting deletion
    bool m_holdingRuntimeDeferral = false;
};
