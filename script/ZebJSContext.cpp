#include "script/ZebJSContext.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Context.h>
#include <js/GCAPI.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/PropertyAndElement.h>
#include <js/PropertyDescriptor.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/Warnings.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "core/ZebLog.h"
#include "core/ZebWidgetRuntime.h"
#include "script/ZebJSBinding.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSErrorReporter.h"
#include "script/ZebJSHandlerFunction.h"
#include "script/ZebJSHelperThread.h"
#include "script/ZebJSHost.h"
#include "script/ZebJSHostObjects.h"
#include "script/ZebJSRoot.h"
#include "script/ZebJSWatchdog.h"
#include "script/ZebRedrawPass.h"

namespace {

// The global object: no hooks of its own beyond the tracing every global needs; the standard
// classes are made at once, so nothing is resolved lazily.
constexpr JSClassOps kGlobalClassOps = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, JS_GlobalObjectTraceHook,
};
constexpr JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &kGlobalClassOps, nullptr, nullptr,
                                  nullptr};

std::atomic<int> g_liveContexts{0};

void ShutDownEngine() {
    if (g_liveContexts.load() == 0) JS_ShutDown();
}

// JS_Init once per process; the engine shuts down when the process exits.
bool StartEngine() {
    static const bool started = [] {
        if (!JS_Init()) return false;
        // Without the thread of our own the engine keeps its pool: slower, the same behaviour.
        (void)ZebJSHelperThread::Install();
        std::atexit(&ShutDownEngine);
        return true;
    }();
    return started;
}

void Require(bool ok, const char* step) {
    if (!ok) throw ZebJSContext::CantCreateContext(step);
}

}  // namespace

// The outermost run tells the watchdog; nested runs (from modal loops) just count.
class ZebJSContext::RunScope {
public:
    explicit RunScope(ZebJSContext& host) : m_host(host) {
        if (m_host.m_runDepth++ == 0) m_host.m_watchdog->Started();
    }
    ~RunScope() {
        if (--m_host.m_runDepth == 0) m_host.m_watchdog->Stopped();
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    bool IsOutermost() const noexcept { return m_host.m_runDepth == 1; }

private:
    ZebJSContext& m_host;
};

void ZebJSContext::ContextDeleter::operator()(JSContext* cx) const noexcept {
    JS_DestroyContext(cx);
    --g_liveContexts;
}

void ZebJSContext::EnvironmentPreparer::invoke(JS::HandleObject global, Closure& closure) {
    // The engine's own jobs (promise reactions) hand their failures here.
    JSAutoRealm realm(cx, global);
    if (!closure(cx)) ZebJSReportPendingException(cx);
}

ZebJSContext::ZebJSContext() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ZebJSReadGCStressSwitch();
    Require(StartEngine(), "the engine did not initialise");

    m_context.reset(JS_NewContext(kHeapLimitBytes));
    Require(m_context != nullptr, "no engine context");
    ++g_liveContexts;
    m_cx = m_context.get();
    JSContext* cx = m_cx;
    Require(js::UseInternalJobQueues(cx), "no job queue");
    Require(JS::InitSelfHostedCode(cx), "the engine's built-in code did not load");
    JS_SetNativeStackQuota(cx, kNativeStackQuotaBytes);
    // Objects never move and collections never interleave with script: element objects keep plain
    // pointers to their script objects between collections.
    JS_SetGCParameter(cx, JSGC_INCREMENTAL_GC_ENABLED, 0);
    JS_SetGCParameter(cx, JSGC_COMPACTING_ENABLED, 0);
    JS_SetGCCallback(cx, &ZebJSHelperThread::OnCollection, nullptr);
    JS::SetWarningReporter(cx, &ZebJSWarningReporter);
    Require(JS_AddInterruptCallback(cx, &InterruptCallback), "no interrupt callback");
    m_preparer.cx = cx;
    js::SetScriptEnvironmentPreparer(cx, &m_preparer);
    m_watchdog = std::make_unique<ZebJSWatchdog>(cx, kInterruptPeriod);

    JS::RealmOptions options;
    m_global = std::make_unique<JS::PersistentRootedObject>(
        cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    Require(*m_global != nullptr, "no global object");
    m_realm.emplace(cx, *m_global);
    Require(JS::InitRealmStandardClasses(cx), "the standard classes could not be made");
    JS_SetContextPrivate(cx, this);
    Require(m_atoms.Init(cx), "the property names could not be interned");
    Require(ZebJSDefineHostObjects(cx, Global()), "the host classes could not be made");
    if (JS_IsExceptionPending(cx)) ZebJSReportPendingException(cx);

    ZebSetActionRunner(this);
}

ZebJSContext::~ZebJSContext() {
    if (&ZebGetActionRunner() == this) ZebSetActionRunner(nullptr);
    // Every element goes while the engine still runs, in a defined order: what the last
    // collections finalized, the runtime's elements (views before windows), then the elements
    // scripts own in creation order. Their bindings clear their objects on the way.
    DeleteFinalizedElements();
    ZebWidgetRuntime::Instance().DeleteAllElements();
    std::vector<std::unique_ptr<ZebObject>> owned = std::move(m_ownedElements);
    for (std::unique_ptr<ZebObject>& element : owned) element.reset();
    // Bindings of elements that live on elsewhere forget their objects now.
    while (!m_bindings.empty()) (*m_bindings.begin())->Detach();
    while (!m_roots.empty()) (*m_roots.begin())->Unroot();
    JS_SetContextPrivate(m_cx, nullptr);
}

JSObject* ZebJSContext::GetGlobal() const noexcept { return m_global ? m_global->get() : nullptr; }

JS::HandleObject ZebJSContext::Global() const noexcept { return *m_global; }

bool ZebJSContext::InterruptCallback(JSContext* cx) {
    JS_MaybeGC(cx);
    ZebJSContext* host = From(cx);
    if (host == nullptr || !host->m_interruptHook) return true;
    try {
        return host->m_interruptHook();
    } catch (...) {
        return true;
    }
}

bool ZebJSContext::DoRunAction(const ZebAction& action, ZebObject* element, const char* label, bool quiet) {
    return RunAction(action, element, QZString(label != nullptr ? label : ""), quiet);
}

bool ZebJSContext::RunAction(const ZebAction& action, ZebObject* /*element*/, const QZString& label,
                             bool quiet) {
    return Run(action, label, quiet, nullptr);
}

bool ZebJSContext::Run(const ZebAction& action, const QZString& label, bool quiet,
                       std::optional<QZString>* resultText) {
    const ZebJSHandlerFunction* handler = action.function.As<ZebJSHandlerFunction>();
    if (handler != nullptr) {
        // A handler whose object was collected has nothing left to run.
        if (handler->GetFunction() == nullptr) return false;
    } else if (action.script.IsEmpty()) {
        return false;
    }
    if (!quiet) ZebLogVerbose("Running JavaScript for %s", label.c_str());

    bool ok = false;
    {
        RunScope scope(*this);
        if (handler != nullptr) {
            m_runOrigins.push_back(RunOrigin{});
            ok = CallHandler(*handler);
        } else {
            const QZString fileLabel = action.file.IsEmpty() ? label : label + QZString(":") + action.file;
            m_runOrigins.push_back(RunOrigin{fileLabel, action.line});
            JS::RootedValue result(m_cx);
            ok = Evaluate(action.script, fileLabel, action.line, &result);
            if (ok && resultText != nullptr && !result.isUndefined()) {
                QZString text;
                ok = ZebJSValueToText(m_cx, result, text);
                if (ok) *resultText = std::move(text);
            }
        }
        m_runOrigins.pop_back();
        if (!ok) ZebJSReportPendingException(m_cx);
        // Promise reactions run once the outermost script is done, as in any host.
        if (scope.IsOutermost()) js::RunJobs(m_cx);
    }
    CollectGarbage();
    return ok;
}

bool ZebJSContext::RunScriptText(const QZString& script, const QZString& label, const QZString& file,
                                 int line, bool quiet) {
    const ZebAction action(QZString(), script, file, line, ZebAction::kNoInterval);
    return RunAction(action, nullptr, label, quiet);
}

bool ZebJSContext::RunScriptText(const QZString& script, const QZString& label, const QZString& file,
                                 int line, bool quiet, std::optional<QZString>& resultText) {
    resultText.reset();
    const ZebAction action(QZString(), script, file, line, ZebAction::kNoInterval);
    return Run(action, label, quiet, &resultText);
}

bool ZebJSContext::Evaluate(const QZString& script, const QZString& fileLabel, int line,
                            JS::MutableHandleValue result) {
    JS::CompileOptions options(m_cx);
    options.setFileAndLine(fileLabel.c_str(), line > 0 ? static_cast<unsigned>(line) : 0u);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(m_cx, script.c_str(), static_cast<size_t>(script.GetByteLength()),
                     JS::SourceOwnership::Borrowed)) {
        return false;
    }
    return JS::Evaluate(m_cx, options, source, result);
}

bool ZebJSContext::CallHandler(const ZebJSHandlerFunction& handler) {
    JS::RootedValue function(m_cx, JS::ObjectValue(*handler.GetFunction()));
    JS::RootedValue result(m_cx);
    return JS_CallFunctionValue(m_cx, Global(), function, JS::HandleValueArray::empty(), &result);
}

void ZebJSContext::CollectGarbage() {
    Collect();
    DeleteFinalizedElements();
    if (ZebJSIsRedrawForced()) {
        ZebJSClearForcedRedraw();
        RunRedrawPass();
    } else if (m_automaticUpdates) {
        RunRedrawPass();
    }
}

void ZebJSContext::CollectAndRedraw() {
    Collect();
    DeleteFinalizedElements();
    RunRedrawPass();
}

void ZebJSContext::RunRedrawPass() { ZebGetRedrawPass().Run(); }

void ZebJSContext::Collect() {
    // The engine's own collections during a run may have finalized elements: those are deleted
    // after this in any case.
    const bool grown = JS_GetGCParameter(m_cx, JSGC_BYTES) > m_bytesAfterCollection + kUncollectedBytes;
    const bool longAgo = ++m_runsWithoutCollection > kMaxRunsWithoutCollection;
    if (!grown && !longAgo && !CollectionCanFinalize()) return;
    JS_GC(m_cx, JS::GCReason::API);
    m_collectionDue = false;
    m_runsWithoutCollection = 0;
    m_bytesAfterCollection = JS_GetGCParameter(m_cx, JSGC_BYTES);
}

bool ZebJSContext::CollectionCanFinalize() {
    // Only the finalizers of element objects act (they remove or delete their elements), and the
    // engine's weak references are off: a collection that finalizes no element object changes
    // nothing a script or a user can see. An element object is certainly reachable while it is
    // the value of its anchor; every other one may have become unreachable since the last
    // collection.
    if (m_collectionDue) return true;
    JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> descriptor(m_cx);
    JS::RootedObject holder(m_cx);
    for (ZebJSBinding* binding : m_bindings) {
        JSObject* object = binding->GetObject();
        if (object == nullptr || !binding->FinalizerActs()) continue;
        auto anchor = m_anchors.find(binding);
        if (anchor == m_anchors.end()) return true;
        holder = anchor->second.holder;
        // A plain look-up of an own property: no hook of ours and no script runs.
        if (!JS_GetOwnPropertyDescriptorById(m_cx, holder, *anchor->second.id, &descriptor)) {
            JS_ClearPendingException(m_cx);
            return true;
        }
        if (descriptor.isNothing() || !descriptor->isDataDescriptor() || !descriptor->value().isObject() ||
            &descriptor->value().toObject() != object) {
            // Lost for good: from now on the object speaks for itself like any other.
            m_anchors.erase(anchor);
            return true;
        }
    }
    return false;
}

bool ZebJSContext::GetRunOrigin(QZString& fileLabel, int& line) const {
    if (m_runOrigins.empty() || m_runOrigins.back().fileLabel.IsEmpty()) return false;
    fileLabel = m_runOrigins.back().fileLabel;
    line = m_runOrigins.back().line;
    return true;
}

JSObject* ZebJSContext::GetPrototype(const JSClass* clasp) const noexcept {
    auto found = m_prototypes.find(clasp);
    return found == m_prototypes.end() ? nullptr : found->second->get();
}

bool ZebJSContext::RegisterPrototype(JSContext* cx, const JSClass* clasp, JS::HandleObject prototype) {
    m_prototypes[clasp] = std::make_unique<JS::PersistentRootedObject>(cx, prototype);
    return true;
}

ZebObject* ZebJSContext::AdoptElement(std::unique_ptr<ZebObject> element) {
    ZebObject* raw = element.get();
    if (raw != nullptr) m_ownedElements.push_back(std::move(element));
    return raw;
}

void ZebJSContext::ElementFinalized(ZebObject* element, ZebJSOwner owner) noexcept {
    // Inside the collection: bookkeeping only, no engine calls and no deletion.
    try {
        if (owner == ZebJSOwner::kRuntime) {
            ZebWidgetRuntime& runtime = ZebWidgetRuntime::Instance();
            if (!m_holdingRuntimeDeferral) {
                runtime.BeginDeferringDeletions();
                m_holdingRuntimeDeferral = true;
            }
            runtime.RemoveElement(element);
        } else if (owner == ZebJSOwner::kScript) {
            for (auto it = m_ownedElements.begin(); it != m_ownedElements.end(); ++it) {
                if (it->get() != element) continue;
                m_finalizedElements.push_back(std::move(*it));
                m_ownedElements.erase(it);
                break;
            }
        }
    } catch (...) {
        // Out of memory in the middle of a collection: the element stays where it is.
    }
}

void ZebJSContext::DeleteFinalizedElements() {
    std::vector<std::unique_ptr<ZebObject>> finalized = std::move(m_finalizedElements);
    m_finalizedElements.clear();
    for (std::unique_ptr<ZebObject>& element : finalized) element.reset();
    if (m_holdingRuntimeDeferral) {
        m_holdingRuntimeDeferral = false;
        ZebWidgetRuntime::Instance().EndDeferringDeletions();
    }
}

void ZebJSContext::AddBinding(ZebJSBinding* binding) {
    m_bindings.insert(binding);
    m_collectionDue = true;
}

void ZebJSContext::RemoveBinding(ZebJSBinding* binding) noexcept {
    m_bindings.erase(binding);
    m_anchors.erase(binding);
}

void ZebJSContext::AnchorBinding(JS::HandleObject object, JS::HandleObject holder, JS::HandleId id) {
    ZebJSBinding* binding = ZebJSBindingOf(object);
    if (binding == nullptr || m_bindings.count(binding) == 0) return;
    m_anchors[binding] = Anchor{holder.get(), std::make_unique<JS::PersistentRootedId>(m_cx, id)};
}

void ZebJSContext::AddRoot(ZebJSRoot* root) { m_roots.insert(root); }

void ZebJSContext::RemoveRoot(ZebJSRoot* root) noexcept {
    m_roots.erase(root);
    m_collectionDue = true;  // what only the root held may be unreachable now
}
