// ZebWidgetLoader: the readers of the widget element's children that have no view - global
// actions, hot keys, preferences, preference groups, the about box and timers.
#include <algorithm>
#include <memory>
#include <utility>

#include "core/QZTextSettings.h"
#include "core/QZXMLNode.h"
#include "core/ZebLog.h"
#include "core/ZebObjAboutBox.h"
#include "core/ZebObjHotKey.h"
#include "core/ZebObjTimer.h"
#include "core/ZebPathForms.h"
#include "core/ZebPreference.h"
#include "core/ZebPreferenceGroup.h"
#include "core/ZebScriptObjectFactory.h"
#include "core/ZebWidgetLoader.h"
#include "core/ZebWidgetRuntime.h"
#include "core/ZebXMLTextChild.h"

namespace {

// The widget's own preferences that stand in for the built-in window preferences.
constexpr std::string_view kOwnWindowLevel = "windowLevel";
constexpr std::string_view kOwnLockWindowPosition = "lockWindowPosition";
constexpr std::string_view kOwnWindowOpacity = "windowOpacity";

}  // namespace

// Builds one action of the widget as a whole and gives it to the runtime under its trigger. The
// script has three possible sources, tried in order: the file setting, the javascript setting and
// the text inside the element. A file setting hides inline script even when both are given.
void ZebWidgetLoader::ReadGlobalAction(QZXMLNode& node) {
    node.SetHandled();
    ZebAction action;
    action.file = m_descriptionPath;

    QZString javascript;
    QZString file;
    double interval = ZebAction::kNoInterval;
    ReadSetting(node, "javascript", javascript);
    ReadSetting(node, "trigger", action.trigger);
    ReadSetting(node, "file", file);
    // ReadRealSetting leaves its number alone when the setting is absent, so kNoInterval survives
    // to mark an action without an interval.
    ReadRealSetting(node, "interval", interval);
    action.interval = static_cast<float>(interval);

    if (!file.IsEmpty()) {
        ReadScriptFile(file, action.script);
        action.file = ZebGetFullPath(ZebScriptPathToPlatform(file));
        action.line = 1;
    } else {
        action.script = javascript;
        if (action.script.IsEmpty()) {
            // Text inside the element brings its own line number, so the action records where the
            // script stands and not where its element begins. For the javascript setting,
            // action.line keeps the value ZebAction starts with.
            if (const QZXMLNode* content = ZebXMLFindTextChild(node)) {
                action.script = content->GetName();
                action.line = content->GetLine();
            }
        }
        if (!action.script.IsEmpty()) {
            // Inline script is decoded first; a text that then names a file is that file's script,
            // reported against the description as written.
            DecodeReferences(action.script);
            const QZString decoded = action.script;
            ReadScriptFile(decoded, action.script);
        }
    }

    // The check comes after the script is read, so a script file is opened even for an action that
    // is then dropped. An action with a refused trigger is reported at its element's line and
    // never reaches the runtime.
    if (!ZebWidgetRuntime::IsEventAllowed(action.trigger, QZString("widget"))) {
        ZebLogScriptError(m_descriptionPath.c_str(), node.GetLine(),
                          "Error: invalid action trigger name '%s'", action.trigger.c_str());
        return;
    }
    ZebLogVerbose("Adding global action: %s\n", action.trigger.c_str());
    m_runtime->SetGlobalAction(action.trigger, action);
}

// Fills the hot key completely before the runtime takes it: name, one action, then the key
// combination. The script object is made only once the runtime has accepted the element.
void ZebWidgetLoader::ReadHotKey(QZXMLNode& node) {
    auto hotKey = std::make_unique<ZebObjHotKey>();
    node.SetHandled();
    QZString name;
    QZString key;
    QZString modifier;
    ReadSetting(node, "name", name);
    ValidateName(name, node.GetLine());
    ReadSetting(node, "key", key);
    ReadSetting(node, "modifier", modifier);
    if (modifier.Compare("special", 1) == 0) modifier = QZString("Command");
    // A nameless hot key keeps whatever name its own class gives it. That is why the script object
    // and the later log lines ask the element for its name, while registration gets the text as
    // read.
    if (!name.IsEmpty()) hotKey->SetName(name);

    // A hot key fires one action; with both, onKeyUp is not read (and its element stays unhandled).
    if (!ReadAction(node, "onKeyDown", *hotKey, false) && !ReadAction(node, "onKeyUp", *hotKey, false)) {
        ZebLogInfo("Warning: hotkey '%s' has no 'onKeyDown' or 'onKeyUp' action (at line %d)", name.c_str(),
                   node.GetLine());
    }
    // Both texts at once: one registration of the whole combination.
    hotKey->Set(modifier, key);

    // Taken before the move, because the unique_ptr is empty afterwards. When registration refuses
    // the hot key, ownership has already been given away, so the pointer must not be used on that
    // path.
    ZebObjHotKey* element = hotKey.get();
    if (!m_runtime->RegisterHotKey(name, std::move(hotKey))) return;
    (void)ZebGetScriptObjectFactory().CreateHotKeyObject(element->GetName(), element);
    // This check reports and does not undo: a hot key with an empty key or modifier is already
    // registered and has been offered to the script object factory by now.
    if (key.IsEmpty() || modifier.IsEmpty()) {
        ZebLogScriptError(m_descriptionPath.c_str(), node.GetLine(),
                          "Error: hotkey '%s' must specify both a 'key' and a 'modifier'",
                          element->GetName().c_str());
    } else {
        ZebLogVerbose("Adding hotkey: %s\n", element->GetName().c_str());
    }
}

// Works in three steps: read every setting with a flag that says whether it was given, pass the
// given ones to the preference, then hand the preference to the runtime's collection. The flags
// keep absent settings from overwriting what ZebPreference starts with: a hidden setting of 0
// calls SetHidden(false), while no hidden setting makes no call.
void ZebWidgetLoader::ReadPreference(QZXMLNode& node) {
    auto preference = std::make_unique<ZebPreference>();
    node.SetHandled();

    QZString name, title, type, validator, validationMesg, defaultValue, description, style, kind, directory,
        platform, group;
    int maxLength = 0, minLength = 0, hidden = 0, notSaved = 0, multiple = 0, ticks = 0, secure = 0;
    const bool hasName = ReadSetting(node, "name", name);
    ValidateName(name, node.GetLine());
    const bool hasTitle = ReadSetting(node, "title", title);
    const bool hasType = ReadSetting(node, "type", type);
    const bool hasValidator = ReadSetting(node, "validator", validator);
    const bool hasValidationMesg = ReadSetting(node, "validationMesg", validationMesg);
    const bool hasDefaultValue = ReadSetting(node, "defaultValue", defaultValue);
    const bool hasDescription = ReadSetting(node, "description", description);
    const bool hasMaxLength = ReadIntSetting(node, "maxLength", maxLength);
    const bool hasMinLength = ReadIntSetting(node, "minLength", minLength);
    const bool hasHidden = ReadIntSetting(node, "hidden", hidden);
    const bool hasNotSaved = ReadIntSetting(node, "notSaved", notSaved);
    const bool hasMultiple = ReadIntSetting(node, "multiple", multiple);
    bool hasStyle = ReadSetting(node, "style", style);
    bool hasKind = ReadSetting(node, "kind", kind);
    const bool hasDirectory = ReadSetting(node, "directory", directory);
    const bool hasTicks = ReadIntSetting(node, "ticks", ticks);
    const bool hasSecure = ReadIntSetting(node, "secure", secure);
    const bool hasPlatform = ReadSetting(node, "platform", platform);
    // The selector names are second spellings, looked up only when the short ones gave nothing. If
    // both are present the short one wins, and a child element under the second name is not marked
    // handled.
    if (!hasKind) hasKind = ReadSetting(node, "selectorKind", kind);
    if (!hasStyle) hasStyle = ReadSetting(node, "selectorStyle", style);
    std::vector<QZString> options, optionValues, extensions, tickLabels;
    ReadList(node, "option", options);
    ReadList(node, "optionValue", optionValues);
    ReadList(node, "extension", extensions);
    ReadList(node, "tickLabel", tickLabels);
    const bool hasGroup = ReadSetting(node, "group", group);

    // The comparison is exact, case included, so a preference named "WindowLevel" leaves the flag
    // as it was. The view points into name, which must not change while it is in use.
    const std::string_view ownName = name.ToStringView();
    if (ownName == kOwnWindowLevel) m_wantWindowLevel = false;
    if (ownName == kOwnLockWindowPosition) m_wantLockWindowPosition = false;
    if (ownName == kOwnWindowOpacity) m_wantWindowOpacity = false;

    if (hasName) preference->SetName(name);
    if (hasTitle) preference->SetTitle(title);
    if (hasType) preference->SetTypeByName(type);
    if (hasValidator) preference->SetValidator(validator);
    if (hasValidationMesg) preference->SetValidationMesg(validationMesg);
    if (hasDefaultValue) preference->SetDefaultValue(defaultValue);
    if (hasDescription) preference->SetDescription(description);
    if (hasMaxLength) preference->SetMaxLength(maxLength);
    if (hasMinLength) preference->SetMinLength(minLength);
    if (hasHidden) preference->SetHidden(hidden != 0);
    if (hasNotSaved) preference->SetNotSaved(notSaved != 0);
    if (hasTicks) preference->SetTicks(ticks);
    if (hasMultiple) preference->SetMultiple(multiple != 0);
    if (hasDirectory) preference->SetDirectory(directory);
    if (hasKind) preference->SetKindByName(kind);
    if (hasStyle) preference->SetStyleByName(style);
    if (hasSecure) preference->SetSecure(secure != 0);
    if (hasGroup) preference->SetGroup(group);
    if (hasPlatform) preference->SetPlatform(platform);

    // Options and values are two parallel lists. Without any values each option is its own value:
    // options "Red" and "Blue" give the values "Red" and "Blue". With three options and two
    // values, the mismatch is logged and both lists are still added as they were read, without
    // padding or cutting.
    for (const QZString& option : options) preference->AddOption(option);
    if (optionValues.empty()) {
        for (const QZString& option : options) preference->AddOptionValue(option);
    } else {
        if (optionValues.size() != options.size()) {
            ZebLogError("Warning: preference %s has a different number of values than options!",
                        name.c_str());
        }
        for (const QZString& value : optionValues) preference->AddOptionValue(value);
    }
    for (const QZString& extension : extensions) preference->AddExtension(extension);
    for (const QZString& label : tickLabels) preference->AddTickLabel(label);

    // From here on the code uses the pointer the collection returns, because the local unique_ptr
    // was emptied by the move. The script object has to refer to the stored preference.
    ZebPreference* added = m_runtime->GetPreferences().AddNamedPreference(name, std::move(preference));
    (void)ZebGetScriptObjectFactory().CreatePreferenceObject(added->GetName(), added);
    ZebLogVerbose("Adding preference: %s\n", added->GetName().c_str());
}

// Same pattern as ReadPreference: a flag for each setting, so an order of 0 that was written down
// is applied, while a missing order leaves the group's own starting value.
void ZebWidgetLoader::ReadPreferenceGroup(QZXMLNode& node) {
    auto group = std::make_unique<ZebPreferenceGroup>();
    node.SetHandled();
    QZString name, title, icon;
    int order = 0;
    const bool hasName = ReadSetting(node, "name", name);
    ValidateName(name, node.GetLine());
    const bool hasTitle = ReadSetting(node, "title", title);
    const bool hasIcon = ReadSetting(node, "icon", icon);
    const bool hasOrder = ReadIntSetting(node, "order", order);
    if (hasName) group->SetName(name);
    if (hasTitle) group->SetTitle(title);
    if (hasIcon) group->SetIcon(icon);
    if (hasOrder) group->SetOrder(order);

    // AddPreferenceGroup's result is not looked at and the pointer is used after the move, so this
    // relies on the runtime keeping the group alive once it has been handed over.
    ZebPreferenceGroup* added = group.get();
    m_runtime->AddPreferenceGroup(name, std::move(group));
    (void)ZebGetScriptObjectFactory().CreatePreferenceGroupObject(added->GetName(), added);
    ZebLogVerbose("Adding preference group: %s\n", added->GetName().c_str());
}

// Collects the images and text items of the about box and registers it. Unlike the other readers
// here it makes no script object.
void ZebWidgetLoader::ReadAboutBox(QZXMLNode& node) {
    auto aboutBox = std::make_unique<ZebObjAboutBox>();
    node.SetHandled();
    QZString name;
    ReadSetting(node, "name", name);
    ValidateName(name, node.GetLine());

    std::vector<QZString> images;
    if (ReadList(node, "image", images) > 0) aboutBox->AddImages(images);
    // ReadList clears the vector first, so reusing it does not add the first batch again. All
    // "image" entries come before the "about-image" ones, wherever they stand in the description.
    if (ReadList(node, "about-image", images) > 0) aboutBox->AddImages(images);
    ReadAboutBoxTexts(node, *aboutBox);

    if (m_runtime->RegisterAboutBox(name, std::move(aboutBox))) ZebLogVerbose("Adding about box\n");
}

void ZebWidgetLoader::ReadAboutBoxTexts(QZXMLNode& node, ZebObjAboutBox& aboutBox) {
    const QZString versionName("about-version");
    const QZString textName("about-text");
    // One walk over the children, instead of one lookup per name, keeps version and text items in
    // the order they were written.
    for (QZXMLNode* child : node.GetChildren()) {
        if (child->GetType() != QZXMLNode::kElement) continue;
        const bool isVersion = child->GetName().Compare(versionName, 1) == 0;
        if (!isVersion && child->GetName().Compare(textName, 1) != 0) continue;
        child->SetHandled();

        QZTextSettings item;
        // The version is whatever the runtime holds at this moment, so it has to be set before the
        // about box is read.
        if (isVersion) {
            item.text = m_runtime->GetVersion();
        } else {
            QZString data;
            if (ReadSetting(*child, "data", data)) item.text = data;
        }
        ReadIntSetting(*child, "hOffset", item.hOffset);
        ReadIntSetting(*child, "vOffset", item.vOffset);
        ReadIntSetting(*child, "size", item.size);
        QZString value;
        // One string can serve several settings because ReadSetting empties it when it finds
        // nothing; no value leaks from one setting into the next.
        if (ReadSetting(*child, "font", value)) item.font = value;
        if (ReadSetting(*child, "style", value)) item.style = value;
        if (ReadSetting(*child, "color", value) || ReadSetting(*child, "colour", value)) {
            item.color.Parse(value, 255);
        }
        ReadShadow(*child, item.shadow);
        aboutBox.AddTextItem(item);
    }
}

// The presence of the element is what turns the shadow on: an empty shadow element enables it with
// the offsets, color and opacity the caller passed in. Without the element nothing in the shadow
// is touched.
void ZebWidgetLoader::ReadShadow(QZXMLNode& node, QZTextShadow& shadow) {
    QZXMLNode* element = node.FindChild(QZString("shadow"), 1);
    if (element == nullptr) return;
    element->SetHandled();
    shadow.enabled = true;
    ReadIntSetting(*element, "hOffset", shadow.hOffset);
    ReadIntSetting(*element, "vOffset", shadow.vOffset);
    QZString color;
    if (ReadSetting(*element, "color", color) || ReadSetting(*element, "colour", color)) {
        shadow.color.Parse(color, 255);
    }
    int opacity = 0;
    // Out-of-range numbers are pulled to the nearest end: 300 becomes 255 and -5 becomes 0.
    if (ReadIntSetting(*element, "opacity", opacity)) shadow.opacity = std::clamp(opacity, 0, 255);
}

// Applies each setting as it is read, then settles who owns the timer. A name is validated only
// when one was given; otherwise a generated name is used.
void ZebWidgetLoader::ReadTimer(QZXMLNode& node) {
    auto timer = std::make_unique<ZebObjTimer>();
    node.SetHandled();
    QZString name;
    if (ReadSetting(node, "name", name)) {
        ValidateName(name, node.GetLine());
        timer->SetName(name);
    }
    double interval = 0.0;
    if (ReadRealSetting(node, "interval", interval)) timer->SetInterval(interval);
    int ticking = 0;
    if (ReadIntSetting(node, "ticking", ticking)) timer->SetTicking(ticking != 0);
    // Text directly inside the timer element also counts as its script here, which hot keys,
    // windows and views do not allow.
    ReadAction(node, "onTimerFired", *timer, true);
    // The name must be settled before the script object is made, since the object is created under
    // it.
    if (timer->GetName().IsEmpty()) timer->SetName(ZebWidgetRuntime::NextTimerName());

    // The name is copied because the factory may take the timer out of the unique_ptr, and the log
    // line at the end still needs it.
    const QZString timerName = timer->GetName();
    (void)ZebGetScriptObjectFactory().CreateTimerObject(timerName, timer);
    // Without a script object nothing owns the timer: the runtime keeps it until it unloads.
    if (timer) m_runtime->KeepElement(std::move(timer));
    ZebLogVerbose("Adding timer: %s\n", timerName.c_str());
}
