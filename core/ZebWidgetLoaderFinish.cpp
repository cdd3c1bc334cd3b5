// ZebWidgetLoader: the steps after the walk - the report of elements nothing consumed, the built-in
// window preferences with their pane, the "General" pane, the main window's share of views and
// global actions, and the loaded flag.
#include <memory>
#include <utility>
#include <vector>

#include "core/QZXMLNode.h"
#include "core/ZebLocalizedString.h"
#include "core/ZebLog.h"
#include "core/ZebPreference.h"
#include "core/ZebPreferenceGroup.h"
#include "core/ZebPreferences.h"
#include "core/ZebScriptObjectFactory.h"
#include "core/ZebWidgetLoader.h"
#include "core/ZebWidgetRuntime.h"

namespace {

// Once the readers have filled the runtime, Finish completes it in a fixed order and marks it
// loaded last. The anonymous helpers build the window preferences as separate objects, which
// AddWindowPreferences hands over to the runtime's preference set before giving each a script
// object. The want flags decide which of them are built. AddGeneralGroup follows because it looks
// at the groups and preferences present by then, including those just added.
constexpr const char* kSystemGroupName = "_systemPrefGroup";
constexpr const char* kSystemGroupTitle = "Window";
constexpr const char* kSystemGroupIcon = "WindowPrefGroupIcon.png";
// This order and the one for "General" are opposite extremes, which leaves the numbers between
// them to the widget's own groups.
constexpr int kSystemGroupOrder = 999999999;
constexpr const char* kGeneralGroupTitle = "General";
constexpr int kGeneralGroupOrder = -999999999;

// The popup entries of the window level: label (localised unless it is the separator) and value.
struct LevelOption {
    const char* label;
    const char* value;
};
// Doubles as the marker that WindowLevelPreference compares labels with; it has to reach the popup
// unchanged, so it is not localised.
constexpr const char* kSeparatorLabel = "(-";
constexpr LevelOption kLevelOptions[] = {
    {"Floating", "floating"},
    {kSeparatorLabel, "-"},
    {"Topmost", "topmost"},
    {"Normal", "normal"},
    {"Below", "below"},
    {kSeparatorLabel, "-"},
    {"Reveal Widgets Only", "lumivane"},
};

// Sets what the window preferences share. The group name here must equal the one
// AddWindowPreferences registers, or the preferences would not belong to that pane. Default values
// are text even where they are numbers, such as "255".
std::unique_ptr<ZebPreference> WindowPreference(const char* localisedTitle, const char* type,
                                                const char* defaultValue, const char* localisedDescription) {
    auto preference = std::make_unique<ZebPreference>();
    preference->SetGroup(QZString(kSystemGroupName));
    preference->SetTitle(ZebLocalizedString(localisedTitle));
    preference->SetTypeByName(QZString(type));
    preference->SetDefaultValue(QZString(defaultValue));
    preference->SetDescription(ZebLocalizedString(localisedDescription));
    return preference;
}

std::unique_ptr<ZebPreference> WindowLevelPreference() {
    auto preference = WindowPreference("Level of Window:", "popup", "normal",
                                       "Choose the window level at which you want the Widget to appear.");
    // Labels and values go into two lists that are matched by position, so a separator needs a
    // value as well: "Topmost" and "topmost" both sit at index 2, and without the "-" the value
    // would slip to index 1.
    for (const LevelOption& option : kLevelOptions) {
        const bool separator = std::string_view(option.label) == kSeparatorLabel;
        preference->AddOption(separator ? QZString(option.label) : ZebLocalizedString(option.label));
        preference->AddOptionValue(QZString(option.value));
    }
    return preference;
}

std::unique_ptr<ZebPreference> LockWindowPositionPreference() {
    return WindowPreference(
        "Lock Window Positions", "checkbox", "0",
        "Clicking this will lock the Widget's position into place.  You can still move it when the "
        "preferences are open.");
}

std::unique_ptr<ZebPreference> WindowOpacityPreference() {
    auto preference = WindowPreference("Opacity:", "slider", "255", "Set the transparency of the Widget.");
    // For this slider the lengths are the ends of its range: 51 is 20% of 255, which matches the
    // first tick label, and 255 is full opacity. The widget therefore cannot be made fully
    // transparent here.
    preference->SetMinLength(51);
    preference->SetMaxLength(255);
    // With a tick at each end, 13 ticks cut the range of 204 into 12 steps of 17.
    preference->SetTicks(13);
    preference->AddTickLabel(QZString("20%"));
    preference->AddTickLabel(ZebLocalizedString("Opacity"));
    preference->AddTickLabel(QZString("100%"));
    return preference;
}

}  // namespace

// Runs inside ReadWidget, while m_runtime is set and the document is alive. Views are attached
// only now because a view may stand before its window in the description. The loaded flag comes
// last, so it is not set while panes or views are still being added.
void ZebWidgetLoader::Finish(QZXMLNode& widget) {
    ReportUnhandled(widget);
    AddWindowPreferences();
    AddGeneralGroup();
    m_runtime->AttachViewsToMainWindow();
    m_runtime->MoveGlobalMouseAndKeyActions();
    m_runtime->SetLoaded(true);
}

void ZebWidgetLoader::ReportUnhandled(const QZXMLNode& widget) const {
    if (m_runtime->GetWidgetOption(QZString(ZebWidgetRuntime::kOptionAllowArbitraryXML))) return;
    // Depth-first in document order from a work list: no depth of the tree reaches the C++ stack.
    std::vector<const QZXMLNode*> pending{&widget};
    while (!pending.empty()) {
        const QZXMLNode* node = pending.back();
        pending.pop_back();
        if (node->GetType() == QZXMLNode::kElement && !node->IsHandled()) {
            ZebLogScriptError(m_descriptionPath.c_str(), node->GetLine(),
                              "Error: Unrecognized/misplaced tag '%s'", node->GetName().c_str());
        }
        const std::vector<QZXMLNode*>& children = node->GetChildren();
        // Children are pushed last to first because the list is popped from its end: for A, B, C
        // the pushes are C, B, A, so A and everything below it come out before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if ((*it)->GetType() == QZXMLNode::kElement) pending.push_back(*it);
        }
    }
}

void ZebWidgetLoader::AddWindowPreferences() {
    // When the widget defines all three preferences itself, no "Window" pane is made; one
    // remaining flag is enough to need it.
    if (!m_wantWindowLevel && !m_wantLockWindowPosition && !m_wantWindowOpacity) return;
    auto group = std::make_unique<ZebPreferenceGroup>();
    group->SetTitle(QZString(kSystemGroupTitle));
    group->SetIcon(QZString(kSystemGroupIcon));
    group->SetOrder(kSystemGroupOrder);
    m_runtime->AddPreferenceGroup(QZString(kSystemGroupName), std::move(group));
    ZebLogVerbose("Adding preference group: %s\n", kSystemGroupName);

    auto add = [this](const char* name, std::unique_ptr<ZebPreference> preference) {
        // Ownership moves to the preference set, which leaves the local pointer null, so the
        // script object and the log must use the returned one.
        ZebPreference* added =
            m_runtime->GetPreferences().AddNamedPreference(QZString(name), std::move(preference));
        (void)ZebGetScriptObjectFactory().CreatePreferenceObject(added->GetName(), added);
        ZebLogVerbose("Adding preference: %s\n", added->GetName().c_str());
    };
    if (m_wantWindowLevel) add(kZebPrefWindowLevel, WindowLevelPreference());
    if (m_wantLockWindowPosition) add(kZebPrefLockWindowPosition, LockWindowPositionPreference());
    if (m_wantWindowOpacity) add(kZebPrefWindowOpacity, WindowOpacityPreference());
}

void ZebWidgetLoader::AddGeneralGroup() {
    const ZebPreferenceSet& set = m_runtime->GetPreferences();
    // With no group at all there is nothing to set a "General" pane apart from, so none is added.
    if (set.GetGroupCount() == 0) return;
    const QZString general(ZebPreference::kGeneralGroup);
    bool needed = false;
    for (int i = 0; i < set.GetPreferenceCount() && !needed; ++i) {
        const ZebPreference* preference = set.GetPreference(i);
        // One visible preference in the general group is enough and ends the loop. If those in it
        // are all hidden, the pane is left out, as it would have nothing to show.
        needed = !preference->GetHidden() && preference->GetGroup() == general;
    }
    if (!needed) return;
    auto group = std::make_unique<ZebPreferenceGroup>();
    group->SetTitle(QZString(kGeneralGroupTitle));
    group->SetOrder(kGeneralGroupOrder);
    // Registered under the same name the loop compared with, so the preferences counted there
    // belong to this pane.
    m_runtime->AddPreferenceGroup(general, std::move(group));
}
