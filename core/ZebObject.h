#pragma once
// ZebObject: the native element object that every scriptable element of a widget derives from
// (window, image, text, text area, timer, hot key, context-menu item, about box). It holds what all
// elements share - kind, name, tooltip, geometry, opacity, alignment, visibility, tracking, the
// actions by event name, the links to the element's view and script object - and its virtual
// accessors are what the script classes and the loader call. Elements with a view or a window
// override them to forward to it; the base keeps the values itself.
// Ownership: the widget runtime (or, for timers and menu items, their script objects) owns the
// element objects; an element owns its actions and texts but not its context-menu items.
// Thread: the user-interface thread.
#include <map>
#include <utility>
#include <vector>

#include "core/QZRef.h"
#include "core/QZString.h"
#include "core/ZebAction.h"
#include "core/ZebElementAnimation.h"
#include "core/ZebElementView.h"
#include "core/ZebMenuItemWatcher.h"
#include "core/ZebScriptHandle.h"

class ZebObjContextMenuItem;

class ZebObject {
public:
    // Element kinds; elements without a code of their own keep kNone.
    enum Kind : int {
        kKindNone = 0,
        kKindWindow = 1,
        kKindText = 2,
        kKindImage = 3,
        kKindHotKey = 5,
        kKindTextArea = 6,
    };
    // Horizontal alignment codes.
    enum HAlign : int { kAlignLeft = 1, kAlignRight = 2, kAlignCenter = 3 };
    // Vertical alignment codes.
    enum VAlign : int { kAlignTop = 1, kAlignBottom = 2, kAlignVCenter = 3 };
    // Which pixels of the element take mouse input.
    enum Tracking : int { kTrackRectangle = 1, kTrackOpacity = 2, kTrackMask = 3 };

    // -1 means "not set" for offsets, sizes and z-order.
    static constexpr int kUnset = -1;
    static constexpr int kOpaque = 255;

    ZebObject() = default;
    virtual ~ZebObject();
    ZebObject(const ZebObject&) = delete;
    ZebObject& operator=(const ZebObject&) = delete;

    // Property accessors. Subclasses with a view or window forward them there.
    virtual QZString GetTooltip() const;
    virtual void SetTooltip(const QZString& tooltip);
    virtual int GetHOffset() const;
    virtual void SetHOffset(int hOffset);
    virtual int GetVOffset() const;
    virtual void SetVOffset(int vOffset);
    virtual int GetWidth() const;
    virtual void SetWidth(int width);
    virtual int GetHeight() const;
    virtual void SetHeight(int height);
    virtual int GetOpacity() const;
    virtual void SetOpacity(int opacity);
    virtual int GetZOrder() const;
    virtual void SetZOrder(int zOrder);
    virtual int GetHAlign() const;
    virtual void SetHAlign(int hAlign);
    virtual int GetVAlign() const;
    virtual void SetVAlign(int vAlign);
    virtual bool GetVisible() const;
    // Stores the flag and returns it.
    virtual bool SetVisible(bool visible);
    virtual int GetTracking() const;
    virtual void SetTracking(int tracking);

    // An animation of the element towards the target opacity, or towards (x, y), holding one
    // reference for the caller and not yet started. Elements that cannot animate (the base) give
    // null. The third argument of Fade is accepted and ignored.
    virtual QZRef<ZebElementAnimation> Fade(int targetOpacity, int durationMs, int ignored);
    virtual QZRef<ZebElementAnimation> MoveTo(int x, int y, int durationMs, int easing);

    int GetKind() const noexcept { return m_kind; }
    void SetKind(int kind) noexcept { m_kind = kind; }
    const QZString& GetName() const noexcept { return m_name; }
    void SetName(const QZString& name);

    // The alignment and tracking words, compared with case ("Left" is not a word). Other texts
    // change nothing. The getters give "" for a code outside their table.
    void SetHAlignByName(const QZString& name);
    QZString GetHAlignName() const;
    void SetVAlignByName(const QZString& name);
    QZString GetVAlignName() const;
    void SetTrackingByName(const QZString& name);
    QZString GetTrackingName() const;

    // Actions by event name; event names match with case.
    bool HasAction(const QZString& trigger) const;
    // A copy of the stored action, or a default action when there is none.
    ZebAction GetAction(const QZString& trigger) const;
    // Replaces whatever is stored for the trigger by a copy of the action.
    void SetAction(const QZString& trigger, const ZebAction& action);
    // Stores an action of the script text with no interval.
    void SetActionScript(const QZString& trigger, const QZString& script, const QZString& file, int line);

    const ZebScriptHandle& GetJSObject() const noexcept { return m_jsObject; }
    void SetJSObject(const ZebScriptHandle& object) { m_jsObject = object; }

    // The element's view, null for elements that have none. Not owned here: the view elements
    // hold its reference.
    ZebElementView* GetView() const noexcept { return m_view; }

    // Set again by the script classes after a script changed a property.
    bool IsChanged() const noexcept { return m_changed; }
    void SetChanged(bool changed = true) noexcept { m_changed = changed; }

    // The items this element adds to its window's context menu, in order; not owned. An item that
    // is destroyed leaves every list it is in, so the list never holds a dangling item.
    const std::vector<ZebObjContextMenuItem*>& GetContextMenuItems() const noexcept { return m_menuItems; }
    void SetContextMenuItems(std::vector<ZebObjContextMenuItem*> items);
    // The one watcher told of changes to the items this element lists (null: none); not owned.
    void SetMenuItemWatcher(ZebMenuItemWatcher* watcher) noexcept { m_menuWatcher = watcher; }

protected:
    void SetView(ZebElementView* view) noexcept { m_view = view; }
    // After the name changed.
    virtual void NameChanged() {}

private:
    friend class ZebObjContextMenuItem;
    // Takes every occurrence of the item out of the list (the item is being destroyed).
    void ForgetContextMenuItem(const ZebObjContextMenuItem* item) noexcept;
    // An item this element lists was renamed.
    void ListedItemRenamed();

    int m_kind = kKindNone;
    QZString m_name;
    QZString m_tooltip;
    int m_hOffset = kUnset;
    int m_vOffset = kUnset;
    int m_width = kUnset;
    int m_height = kUnset;
    int m_zOrder = kUnset;
    int m_opacity = kOpaque;
    int m_hAlign = kAlignLeft;
    int m_vAlign = kAlignTop;
    bool m_changed = true;
    std::map<QZString, ZebAction> m_actions;
    ZebElementView* m_view = nullptr;
    ZebScriptHandle m_jsObject;
    bool m_visible = true;
    int m_tracking = kTrackOpacity;
    std::vector<ZebObjContextMenuItem*> m_menuItems;
    ZebMenuItemWatcher* m_menuWatcher = nullptr;
};
