// ZebWidgetLoader: the readers of elements that show something - windows with the views nested in
// them, grids (read and ignored), images, texts, text areas - and of the context-menu items that
// windows and views add to their window's menu.
#include <memory>
#include <utility>

#include "core/QZXMLNode.h"
#include "core/ZebLog.h"
#include "core/ZebObjContextMenuItem.h"
#include "core/ZebObjImage.h"
#include "core/ZebObjText.h"
#include "core/ZebObjTextArea.h"
#include "core/ZebObjWindow.h"
#include "core/ZebPathForms.h"
#include "core/ZebScriptObjectFactory.h"
#include "core/ZebWidgetLoader.h"
#include "core/ZebWidgetRuntime.h"

namespace {

// One setting as read: its text, its integer or real number when it is one, and whether it was
// given (an empty value is not).
struct Setting {
    QZString text;
    // The zeros are placeholders. They carry no meaning until given is true, because the readers
    // leave the numbers untouched for a missing setting.
    int number = 0;
    double real = 0.0;
    bool given = false;
};

// Each name serves twice in ReadAction: as the attribute or child element to look for and as the
// key under which the action is stored. An event missing from its table is not read for that kind
// of element.
constexpr const char* kWindowEvents[] = {
    "onContextMenu", "onFirstDisplay", "onMouseDown", "onMouseUp", "onMouseEnter", "onMouseExit",
    "onMouseMove",   "onMultiClick",   "onKeyDown",   "onKeyUp",   "onGainFocus",  "onLoseFocus",
};
constexpr const char* kViewEvents[] = {
    "onMouseDown", "onMouseUp",  "onMouseEnter", "onMouseExit", "onMultiClick",
    "onMouseMove", "onDragDrop", "onDragEnter",  "onDragExit",  "onContextMenu",
};
// The events of kViewEvents plus the three key events.
constexpr const char* kTextAreaEvents[] = {
    "onMouseDown", "onMouseUp",   "onMouseEnter", "onMouseExit", "onMultiClick", "onKeyDown",     "onKeyUp",
    "onKeyPress",  "onMouseMove", "onDragDrop",   "onDragEnter", "onDragExit",   "onContextMenu",
};

}  // namespace

// Reads the settings, applies those that were given, registers the window and only then reads the
// views nested in it. That last order is essential, because a nested view finds its window through
// the runtime by name.
void ZebWidgetLoader::ReadWindow(QZXMLNode& node) {
    auto window = std::make_unique<ZebObjWindow>();
    node.SetHandled();
    Setting name, title, hOffset, vOffset, width, height, opacity, shadow, visible, level, alignment, locked;
    name.given = ReadSetting(node, "name", name.text);
    // Runs even when no name was given, in which case the runtime is asked about an empty name.
    ValidateName(name.text, node.GetLine());
    title.given = ReadSetting(node, "title", title.text);
    hOffset.given = ReadIntSetting(node, "hOffset", hOffset.number);
    vOffset.given = ReadIntSetting(node, "vOffset", vOffset.number);
    width.given = ReadIntSetting(node, "width", width.number);
    height.given = ReadIntSetting(node, "height", height.number);
    opacity.given = ReadIntSetting(node, "opacity", opacity.number);
    shadow.given = ReadIntSetting(node, "shadow", shadow.number);
    // On/off settings go through ReadInteger, so "yes", "true" and any nonzero number switch them
    // on, while "no" and unknown words read as 0.
    visible.given = ReadIntSetting(node, "visible", visible.number);
    level.given = ReadSetting(node, "level", level.text);
    alignment.given = ReadSetting(node, "alignment", alignment.text);
    locked.given = ReadIntSetting(node, "locked", locked.number);
    // The last argument keeps loose text inside the window element from being taken as the script
    // of every event in the table.
    for (const char* event : kWindowEvents) ReadAction(node, event, *window, false);

    // Everything below is guarded by its flag, so a window keeps its own starting values for
    // settings the description leaves out. A visible setting of 0 hides the window, whereas a
    // missing one makes no call.
    if (name.given) window->SetName(name.text);
    if (title.given) window->SetTitle(title.text);
    if (hOffset.given) window->SetHOffset(hOffset.number);
    if (vOffset.given) window->SetVOffset(vOffset.number);
    if (width.given) window->SetWidth(width.number);
    if (height.given) window->SetHeight(height.number);
    if (opacity.given) window->SetOpacity(opacity.number);
    if (shadow.given) window->SetShadow(shadow.number != 0);
    if (visible.given) window->SetVisible(visible.number != 0);
    if (level.given) window->SetLevelByName(level.text);
    if (alignment.given) window->SetHAlignByName(alignment.text);
    if (locked.given) window->SetLocked(locked.number != 0);
    ReadContextMenuItems(node, *window);

    // Kept because the move empties the unique_ptr. The window is used through this pointer down
    // to the end of the method, so the runtime has to keep it alive after RegisterWindow.
    ZebObjWindow* element = window.get();
    m_runtime->RegisterWindow(name.text, std::move(window));
    (void)ZebGetScriptObjectFactory().CreateWindowObject(element->GetName(), element);
    // Called after the described offsets and size are in place and the window is registered, so it
    // works on a fully set up window.
    element->RestorePosition();
    ZebLogVerbose("Adding window: %s\n", element->GetName().c_str());

    // Views inside a window are its own; text areas only in the lower-case spelling here.
    for (QZXMLNode* child : node.GetChildren()) {
        if (child->GetType() != QZXMLNode::kElement) continue;
        // The names are compared exactly. A child spelled "Image" is passed over by this loop and
        // not marked handled here.
        const std::string_view childName = child->GetName().ToStringView();
        if (childName == "image") {
            ReadImage(*child, element);
        } else if (childName == "text") {
            ReadText(*child, element);
        } else if (childName == "textarea") {
            ReadTextArea(*child, element);
        }
    }
}

// Decides which window a view belongs to. An enclosing window wins over the window setting;
// without one the setting is used; with neither the view is left unattached. Even an enclosing
// window is reached by its name through AttachToWindow, so it must already be registered. The kind
// and line are there for the messages.
void ZebWidgetLoader::JoinWindow(ZebViewElement& view, const QZString& windowSetting, bool hasWindowSetting,
                                 ZebWindowElement* parent, const char* kind, int line) const {
    QZString windowName = windowSetting;
    if (parent != nullptr) {
        if (hasWindowSetting) {
            ZebLogError(
                "'window' attribute specified for %s '%s', but it's a subelement of window '%s'. "
                "Attribute ignored.",
                kind, view.GetName().c_str(), parent->GetName().c_str());
        }
        // This assignment is what makes the message above true: the name from the setting is
        // replaced by that of the enclosing window.
        windowName = parent->GetName();
    }
    if (!windowName.IsEmpty()) AttachToWindow(view, windowName, kind, line);
}

// Reads all settings and events first, then applies the given ones in a fixed order that does not
// depend on how the description arranges them. The parent is the enclosing window, or null for an
// image that stands outside one and may name its window itself.
void ZebWidgetLoader::ReadImage(QZXMLNode& node, ZebWindowElement* parent) {
    auto image = std::make_unique<ZebObjImage>();
    node.SetHandled();
    Setting src, tooltip, name, hOffset, vOffset, width, height, opacity, rotation, hRegistration,
        vRegistration, hAlign, vAlign, zOrder, useFileIcon, tracking, fillMode, tileOrigin, clipRect,
        colorize, hslTinting, hslAdjustment, window;
    src.given = ReadSetting(node, "src", src.text);
    tooltip.given = ReadSetting(node, "tooltip", tooltip.text);
    name.given = ReadSetting(node, "name", name.text);
    ValidateName(name.text, node.GetLine());
    hOffset.given = ReadIntSetting(node, "hOffset", hOffset.number);
    vOffset.given = ReadIntSetting(node, "vOffset", vOffset.number);
    width.given = ReadIntSetting(node, "width", width.number);
    height.given = ReadIntSetting(node, "height", height.number);
    opacity.given = ReadIntSetting(node, "opacity", opacity.number);
    // The one setting here read as a real number, so a rotation of 22.5 keeps its fraction instead
    // of being cut to 22.
    rotation.given = ReadRealSetting(node, "rotation", rotation.real);
    hRegistration.given = ReadIntSetting(node, "hRegistrationPoint", hRegistration.number);
    vRegistration.given = ReadIntSetting(node, "vRegistrationPoint", vRegistration.number);
    // The second name is looked up only when the first gave nothing. Both write into the same
    // text, so the setter below need not know which spelling was used.
    hAlign.given = ReadSetting(node, "hAlign", hAlign.text) || ReadSetting(node, "alignment", hAlign.text);
    vAlign.given = ReadSetting(node, "vAlign", vAlign.text);
    zOrder.given = ReadIntSetting(node, "zOrder", zOrder.number);
    useFileIcon.given = ReadIntSetting(node, "useFileIcon", useFileIcon.number);
    tracking.given = ReadSetting(node, "tracking", tracking.text);
    fillMode.given = ReadSetting(node, "fillMode", fillMode.text);
    tileOrigin.given = ReadSetting(node, "tileOrigin", tileOrigin.text);
    clipRect.given = ReadSetting(node, "clipRect", clipRect.text);
    colorize.given = ReadSetting(node, "colorize", colorize.text);
    hslTinting.given = ReadSetting(node, "hslTinting", hslTinting.text);
    hslAdjustment.given = ReadSetting(node, "hslAdjustment", hslAdjustment.text);
    window.given = ReadSetting(node, "window", window.text);
    for (const char* event : kViewEvents) ReadAction(node, event, *image, false);

    // The path is converted to the platform's form first, since descriptions may write file names
    // with backslashes.
    if (src.given) image->SetSrc(ZebScriptPathToPlatform(src.text));
    if (tooltip.given) image->SetTooltip(tooltip.text);
    if (name.given) image->SetName(name.text);
    if (hOffset.given) image->SetHOffset(hOffset.number);
    if (vOffset.given) image->SetVOffset(vOffset.number);
    if (width.given) image->SetWidth(width.number);
    if (height.given) image->SetHeight(height.number);
    if (opacity.given) image->SetOpacity(opacity.number);
    if (hAlign.given) image->SetHAlignByName(hAlign.text);
    if (vAlign.given) image->SetVAlignByName(vAlign.text);
    if (zOrder.given) image->SetZOrder(zOrder.number);
    if (rotation.given) image->SetRotation(static_cast<float>(rotation.real));
    if (hRegistration.given) image->SetHRegistrationPoint(hRegistration.number);
    if (vRegistration.given) image->SetVRegistrationPoint(vRegistration.number);
    if (useFileIcon.given) image->SetUseFileIcon(useFileIcon.number != 0);
    if (tracking.given) image->SetTrackingByName(tracking.text);
    if (fillMode.given) image->SetFillModeByName(fillMode.text);
    if (tileOrigin.given) image->SetTileOriginByName(tileOrigin.text);
    if (clipRect.given) image->SetClipRect(clipRect.text);
    if (colorize.given) image->SetColorize(colorize.text);
    if (hslAdjustment.given) image->SetHSLAdjustment(hslAdjustment.text);
    if (hslTinting.given) image->SetHSLTinting(hslTinting.text);
    // Comes after SetName because the messages of JoinWindow and AttachToWindow name the view. The
    // menu items are added while this method still owns the image.
    JoinWindow(*image, window.text, window.given, parent, "Image", node.GetLine());
    ReadContextMenuItems(node, *image);

    ZebObjImage* element = image.get();
    // A refused image gets no script object. It has been moved away by then, so element must not
    // be touched after a false result.
    if (!m_runtime->RegisterImage(name.text, std::move(image))) return;
    (void)ZebGetScriptObjectFactory().CreateImageObject(element->GetName(), element);
    ZebLogVerbose("Adding image: %s\n", element->GetName().c_str());
}

// Differs from ReadImage in applying each setting at once. One Setting is enough for that: its
// number may still hold the previous setting's value when a lookup fails, but each setter runs
// only after a successful read.
void ZebWidgetLoader::ReadText(QZXMLNode& node, ZebWindowElement* parent) {
    auto text = std::make_unique<ZebObjText>();
    node.SetHandled();
    // Each setting goes to the element as soon as it is read.
    QZString data;
    // The data setting comes first; otherwise the first text or CDATA child is the content. A text
    // element that simply encloses "Hello" therefore shows "Hello".
    if (!ReadSetting(node, "data", data)) data = ReadTextChild(node);
    if (!data.IsEmpty()) text->SetText(data);
    Setting setting;
    if (ReadSetting(node, "tooltip", setting.text)) text->SetTooltip(setting.text);
    QZString name;
    if (ReadSetting(node, "name", name)) {
        ValidateName(name, node.GetLine());
        text->SetName(name);
    }
    if (ReadIntSetting(node, "hOffset", setting.number)) text->SetHOffset(setting.number);
    if (ReadIntSetting(node, "vOffset", setting.number)) text->SetVOffset(setting.number);
    if (ReadIntSetting(node, "width", setting.number)) text->SetWidth(setting.number);
    if (ReadIntSetting(node, "height", setting.number)) text->SetHeight(setting.number);
    if (ReadIntSetting(node, "size", setting.number)) text->SetSize(setting.number);
    if (ReadSetting(node, "font", setting.text)) text->SetFont(setting.text);
    // The two spellings are alternatives: "colour" is looked up only if "color" is missing or
    // empty, and the same goes for the background color below.
    if (ReadSetting(node, "color", setting.text) || ReadSetting(node, "colour", setting.text))
        text->SetColor(setting.text);
    if (ReadSetting(node, "bgColor", setting.text) || ReadSetting(node, "bgColour", setting.text))
        text->SetBgColor(setting.text);
    if (ReadIntSetting(node, "zOrder", setting.number)) text->SetZOrder(setting.number);
    if (ReadIntSetting(node, "opacity", setting.number)) text->SetOpacity(setting.number);
    if (ReadIntSetting(node, "bgOpacity", setting.number)) text->SetBgOpacity(setting.number);
    if (ReadSetting(node, "hAlign", setting.text) || ReadSetting(node, "alignment", setting.text))
        text->SetHAlignByName(setting.text);
    if (ReadSetting(node, "style", setting.text)) text->SetStyle(setting.text);
    if (ReadSetting(node, "scrolling", setting.text)) text->SetScrollingByName(setting.text);
    if (ReadSetting(node, "tracking", setting.text)) text->SetTrackingByName(setting.text);
    if (ReadSetting(node, "truncation", setting.text)) text->SetTruncationByName(setting.text);
    // Text inside this element is its content, so it must not double as an event script; hence the
    // false.
    for (const char* event : kViewEvents) ReadAction(node, event, *text, false);
    ReadContextMenuItems(node, *text);
    Setting window;
    // Read last, but before the view is joined to a window. The flag matters beside the text,
    // since JoinWindow uses it to report a window setting that an enclosing window overrides.
    window.given = ReadSetting(node, "window", window.text);
    JoinWindow(*text, window.text, window.given, parent, "Text", node.GetLine());

    ZebObjText* element = text.get();
    if (m_runtime->RegisterText(name, std::move(text)))
        (void)ZebGetScriptObjectFactory().CreateTextObject(element->GetName(), element);
    ZebLogVerbose("Adding text item: %s\n", element->GetName().c_str());
}

// Collects first and applies afterwards, like ReadImage. The content comes from the data setting
// alone: text placed directly inside the element is not used, unlike in ReadText. The key events
// are read here as well, through the longer event table.
void ZebWidgetLoader::ReadTextArea(QZXMLNode& node, ZebWindowElement* parent) {
    auto area = std::make_unique<ZebObjTextArea>();
    node.SetHandled();
    Setting data, tooltip, name, hOffset, vOffset, width, height, size, font, color, bgColor, zOrder, opacity,
        bgOpacity, lines, columns, hAlign, vAlign, style, scrollbar, spellcheck, editable, window, secure;
    data.given = ReadSetting(node, "data", data.text);
    tooltip.given = ReadSetting(node, "tooltip", tooltip.text);
    name.given = ReadSetting(node, "name", name.text);
    ValidateName(name.text, node.GetLine());
    hOffset.given = ReadIntSetting(node, "hOffset", hOffset.number);
    vOffset.given = ReadIntSetting(node, "vOffset", vOffset.number);
    width.given = ReadIntSetting(node, "width", width.number);
    height.given = ReadIntSetting(node, "height", height.number);
    size.given = ReadIntSetting(node, "size", size.number);
    font.given = ReadSetting(node, "font", font.text);
    color.given = ReadSetting(node, "color", color.text) || ReadSetting(node, "colour", color.text);
    bgColor.given = ReadSetting(node, "bgColor", bgColor.text) || ReadSetting(node, "bgColour", bgColor.text);
    zOrder.given = ReadIntSetting(node, "zOrder", zOrder.number);
    opacity.given = ReadIntSetting(node, "opacity", opacity.number);
    bgOpacity.given = ReadIntSetting(node, "bgOpacity", bgOpacity.number);
    lines.given = ReadIntSetting(node, "lines", lines.number);
    columns.given = ReadIntSetting(node, "columns", columns.number);
    // As with images, "alignment" is a fallback for "hAlign" and is not consulted when "hAlign"
    // has a value.
    hAlign.given = ReadSetting(node, "hAlign", hAlign.text) || ReadSetting(node, "alignment", hAlign.text);
    vAlign.given = ReadSetting(node, "vAlign", vAlign.text);
    style.given = ReadSetting(node, "style", style.text);
    scrollbar.given = ReadIntSetting(node, "scrollbar", scrollbar.number);
    spellcheck.given = ReadIntSetting(node, "spellcheck", spellcheck.number);
    editable.given = ReadIntSetting(node, "editable", editable.number);
    window.given = ReadSetting(node, "window", window.text);
    secure.given = ReadIntSetting(node, "secure", secure.number);
    for (const char* event : kTextAreaEvents) ReadAction(node, event, *area, false);

    // Settings left out of the description cause no call, so the text area keeps the values it was
    // constructed with.
    if (data.given) area->SetText(data.text);
    if (tooltip.given) area->SetTooltip(tooltip.text);
    if (name.given) area->SetName(name.text);
    if (hOffset.given) area->SetHOffset(hOffset.number);
    if (vOffset.given) area->SetVOffset(vOffset.number);
    if (width.given) area->SetWidth(width.number);
    if (height.given) area->SetHeight(height.number);
    if (font.given) area->SetFont(font.text);
    if (size.given) area->SetSize(size.number);
    if (color.given) area->SetColor(color.text);
    if (bgColor.given) area->SetBgColor(bgColor.text);
    if (zOrder.given) area->SetZOrder(zOrder.number);
    if (opacity.given) area->SetOpacity(opacity.number);
    if (bgOpacity.given) area->SetBgOpacity(bgOpacity.number);
    if (lines.given) area->SetLines(lines.number);
    if (columns.given) area->SetColumns(columns.number);
    if (hAlign.given) area->SetHAlignByName(hAlign.text);
    if (vAlign.given) area->SetVAlignByName(vAlign.text);
    if (style.given) area->SetStyle(style.text);
    // Read as integers and reduced to on or off here: 0 switches off, and every other number,
    // negative ones included, switches on.
    if (scrollbar.given) area->SetScrollbar(scrollbar.number != 0);
    if (spellcheck.given) area->SetSpellcheck(spellcheck.number != 0);
    if (editable.given) area->SetEditable(editable.number != 0);
    if (secure.given) area->SetSecure(secure.number != 0);
    // Placed after SetName so that a message about a missing or overridden window can name the
    // text area.
    JoinWindow(*area, window.text, window.given, parent, "Text Area", node.GetLine());
    ReadContextMenuItems(node, *area);

    ZebObjTextArea* element = area.get();
    // Ownership has passed on whether or not registration succeeds, so after a refusal the method
    // leaves without using element again.
    if (!m_runtime->RegisterTextArea(name.text, std::move(area))) return;
    (void)ZebGetScriptObjectFactory().CreateTextAreaObject(element->GetName(), element);
    ZebLogVerbose("Adding textArea item: %s\n", element->GetName().c_str());
}

void ZebWidgetLoader::ReadGrid(QZXMLNode& node) {
    // Grids are a layout aid of other engines: their settings are consumed and nothing is made.
    node.SetHandled();
    // These locals are scratch space: the values are thrown away. The reads still matter because
    // they mark child elements as handled, and the name is validated like that of any other
    // element.
    QZString name;
    QZString value;
    int number = 0;
    ReadSetting(node, "name", name);
    ValidateName(name, node.GetLine());
    ReadIntSetting(node, "spacing", number);
    if (!ReadSetting(node, "color", value)) ReadSetting(node, "colour", value);
    ReadIntSetting(node, "zOrder", number);
    ReadIntSetting(node, "opacity", number);
    ReadSetting(node, "window", value);
}

// Builds the menu items of a window or view from its first contextMenuItems child and gives them
// to the element as one list. If that child is missing or holds no menu item, the element's
// current list is left alone rather than replaced by an empty one.
void ZebWidgetLoader::ReadContextMenuItems(QZXMLNode& node, ZebObject& element) {
    QZXMLNode* menu = node.FindChild(QZString("contextMenuItems"), 1);
    if (menu == nullptr) return;
    menu->SetHandled();
    const QZString itemName("menuItem");
    // These pointers do not own anything. Each item belongs to its script object or to the
    // runtime, and must stay alive for as long as the element's menu refers to it.
    std::vector<ZebObjContextMenuItem*> items;
    for (QZXMLNode* child : menu->GetChildren()) {
        // Other kinds of children are skipped without being marked handled.
        if (child->GetType() != QZXMLNode::kElement || child->GetName().Compare(itemName, 1) != 0) continue;
        auto item = std::make_unique<ZebObjContextMenuItem>();
        child->SetHandled();
        QZString name;
        QZString title;
        int enabled = 0;
        int checked = 0;
        const bool hasName = ReadSetting(*child, "name", name);
        const bool hasTitle = ReadSetting(*child, "title", title);
        // The flags separate "enabled is 0" from "enabled is not mentioned"; in the second case
        // the item keeps its own starting state.
        const bool hasEnabled = ReadIntSetting(*child, "enabled", enabled);
        const bool hasChecked = ReadIntSetting(*child, "checked", checked);
        ReadAction(*child, "onSelect", *item, false);
        if (hasName) item->SetName(name);
        if (hasTitle) item->SetTitle(title);
        if (hasEnabled) item->SetEnabled(enabled != 0);
        if (hasChecked) item->SetChecked(checked != 0);
        // An item needs a name before the validation and script object steps below, so a generated
        // one fills the gap. An explicit name is left as it is.
        if (item->GetName().IsEmpty()) item->SetName(ZebWidgetRuntime::NextContextMenuItemName());

        // Taken while the unique_ptr still holds the item. The factory or the runtime may take
        // ownership next, but the object itself stays where it is, so the pointer can go into the
        // list.
        ZebObjContextMenuItem* raw = item.get();
        const QZString finalName = raw->GetName();
        // A refused name costs the item its script object and nothing more: the unique_ptr is
        // still full, so the item goes to KeepElement and into the menu list.
        if (m_runtime->ValidateObjectName(finalName, m_descriptionPath, child->GetLine(), true))
            (void)ZebGetScriptObjectFactory().CreateMenuItemObject(finalName, item);
        // An item without a script object still shows in the menu; the runtime keeps it.
        if (item) m_runtime->KeepElement(std::move(item));
        ZebLogVerbose("Adding context menu item %s\n", finalName.c_str());
        items.push_back(raw);
    }
    // The whole list is passed in one call after the loop, in the order the items were written.
    if (!items.empty()) element.SetContextMenuItems(std::move(items));
}
