// ZebWidgetLoader: the whole load - parse, the widget element and its settings, the version and
// platform checks, and the walk of the widget element's children.
#include "core/ZebWidgetLoader.h"

#include <string_view>

#include "core/QZXMLDocument.h"
#include "core/ZebLog.h"
#include "core/ZebPathForms.h"
#include "core/ZebRegistry.h"
#include "core/ZebVersion.h"
#include "core/ZebWidgetRuntime.h"

namespace {

// The engine setting that turns every widget's debug output on.
bool IsDebugModeOn() {
    int debugMode = 0;
    ZebRegReadInt(QZString(kZebRegDebugMode), debugMode, 0);
    // Exactly 1 switches it on; a stored 2 counts as off.
    return debugMode == 1;
}

// Clears the loader's pointer to the runtime when the load ends, however it ends.
class RuntimeScope {
public:
    RuntimeScope(ZebWidgetRuntime*& slot, ZebWidgetRuntime& runtime) : m_slot(slot) { m_slot = &runtime; }
    ~RuntimeScope() { m_slot = nullptr; }
    RuntimeScope(const RuntimeScope&) = delete;
    RuntimeScope& operator=(const RuntimeScope&) = delete;

private:
    // A reference to the loader's own pointer, so the scope must not outlive the loader.
    ZebWidgetRuntime*& m_slot;
};

}  // namespace

// A relative path is resolved against the folder that is current at construction. ZebWidget::Load
// changes that folder, which is why it makes its paths full beforehand.
ZebWidgetLoader::ZebWidgetLoader(const QZString& descriptionPath, const QZString& widgetPath)
    : m_descriptionPath(ZebGetFullPath(descriptionPath)), m_widgetPath(ZebGetFullPath(widgetPath)) {}

// The checks are ordered so that a refusal comes before any element is built: parse, widget
// element, settings, engine version, platform, then the children. The settings reach the runtime
// ahead of the last two checks, so a widget refused for its version or platform still leaves its
// debug level, options and versions there.
int ZebWidgetLoader::ReadWidget(const QZString& text, ZebWidgetRuntime& runtime,
                                const QZString& engineVersion, QZString& requiredVersion, int encoding) {
    RuntimeScope scope(m_runtime, runtime);
    m_encoding = encoding;
    QZXMLDocument document;
    const QZXMLError error = document.Parse(text);
    if (error.code != QZXMLError::kNoError) {
        m_errorText = error.GetMessage();
        ZebLogScriptError(m_descriptionPath.c_str(), error.line, "XML Parse Error: %s", m_errorText.c_str());
        if (IsDebugModeOn()) {
            runtime.SetDebugLevel(kZebDebugOn);
        } else {
            QZString debug;
            ReadSetting(*document.GetRoot(), "debug", debug);
            runtime.SetDebugLevelByName(debug);
        }
        return kParseFailed;
    }

    QZXMLNode* widget = document.GetRoot()->FindChild(QZString("widget"), 1);
    if (widget == nullptr) {
        m_errorText = QZString("Widget is not a valid Quillomatics XML file");
        return kNotAWidget;
    }
    // Finish starts its report at this very node, so without the mark each load would log the
    // widget element itself as unrecognised.
    widget->SetHandled();
    // Must be set before ReadChildren, because the readers decide by it whether references in
    // script files are decoded.
    m_strict = document.IsStrict();

    QZString minimumVersion;
    QZString version;
    QZString debug;
    QZString requiredPlatform;
    QZString defaultTracking;
    ReadSetting(*widget, "minimumVersion", minimumVersion);
    ReadSetting(*widget, "version", version);
    ReadSetting(*widget, "debug", debug);
    ReadSetting(*widget, "requiredPlatform", requiredPlatform);
    ReadSetting(*widget, "defaultTracking", defaultTracking);
    std::vector<QZString> options;
    ReadList(*widget, "option", options);
    // An option the runtime does not know is logged and skipped. The options have to be in place
    // before Finish, whose report asks the runtime for one of them.
    for (const QZString& option : options) {
        if (!runtime.SetWidgetOption(option, true))
            ZebLogInfo("Warning: '%s' is not a valid Widget option", option.c_str());
    }

    // The engine setting wins over the description: even a widget that asks for another debug
    // level gets "on".
    if (IsDebugModeOn()) debug = QZString("on");
    runtime.SetDebugLevelByName(debug);
    runtime.SetVersion(version);
    runtime.SetMinimumVersion(minimumVersion);
    runtime.SetRequiredPlatform(requiredPlatform);
    runtime.SetDefaultTracking(defaultTracking);

    // A negative result means the engine is older than the widget demands. requiredVersion is
    // written on this path only, for the message that names both versions.
    if (ZebCompareVersions(engineVersion, minimumVersion) < 0) {
        requiredVersion = minimumVersion;
        return kNeedsNewerEngine;
    }
    if (!minimumVersion.IsEmpty())
        ZebLogVerbose("Widget requires a minimum of Quillomatics version %s", minimumVersion.c_str());
    if (!requiredPlatform.IsEmpty()) {
        // An empty requirement never gets here, so a widget that names no platform is not refused
        // for it.
        if (requiredPlatform.Compare(ZebGetPlatformName(), 1) != 0) return kOtherPlatform;
        ZebLogVerbose("Widget requires the '%s' platform to run", requiredPlatform.c_str());
    }

    ReadChildren(*widget);
    Finish(*widget);
    return kLoaded;
}

// Dispatches on the exact element name, with both spellings accepted for text areas, hot keys and
// preference groups. Names without a branch pass silently, because setting elements such as
// "version" were already consumed by ReadSetting. A "Window" with a capital matches nothing, stays
// unhandled and turns up in the report that Finish makes, unless the widget allows arbitrary XML.
void ZebWidgetLoader::ReadChildren(QZXMLNode& widget) {
    for (QZXMLNode* child : widget.GetChildren()) {
        if (child->GetType() != QZXMLNode::kElement) continue;
        const std::string_view name = child->GetName().ToStringView();
        if (name == "image") {
            // The null parent marks a top-level view: its window can come only from its own
            // "window" setting, or later from AttachViewsToMainWindow.
            ReadImage(*child, nullptr);
        } else if (name == "text") {
            ReadText(*child, nullptr);
        } else if (name == "textArea" || name == "textarea") {
            ReadTextArea(*child, nullptr);
        } else if (name == "window") {
            ReadWindow(*child);
        } else if (name == "grid") {
            ReadGrid(*child);
        } else if (name == "hotkey" || name == "hotKey") {
            ReadHotKey(*child);
        } else if (name == "action") {
            ReadGlobalAction(*child);
        } else if (name == "preference") {
            ReadPreference(*child);
        } else if (name == "about-box") {
            ReadAboutBox(*child);
        } else if (name == "prefGroup" || name == "preferenceGroup") {
            ReadPreferenceGroup(*child);
        } else if (name == "timer") {
            ReadTimer(*child);
        }
    }
}
