#pragma once
// ZebPreferenceGroup: one pane of the preferences dialog - its name (which preferences name as
// their group), title, icon and place among the panes (lower orders first).
// Thread: the user-interface thread.
#include "core/QZString.h"
#include "core/ZebScriptHandle.h"

class ZebPreferenceGroup {
public:
    ZebPreferenceGroup() = default;

    const QZString& GetName() const noexcept { return m_name; }
    void SetName(const QZString& name) { m_name = name; }
    const QZString& GetTitle() const noexcept { return m_title; }
    void SetTitle(const QZString& title) { m_title = title; }
    const QZString& GetIcon() const noexcept { return m_icon; }
    void SetIcon(const QZString& icon) { m_icon = icon; }
    int GetOrder() const noexcept { return m_order; }
    void SetOrder(int order) noexcept { m_order = order; }
    // The group's script object, when it has one.
    const ZebScriptHandle& GetJSObject() const noexcept { return m_jsObject; }
    void SetJSObject(const ZebScriptHandle& object) { m_jsObject = object; }

private:
    QZString m_name;
    QZString m_title;
    QZString m_icon;
    int m_order = 0;
    ZebScriptHandle m_jsObject;
};
