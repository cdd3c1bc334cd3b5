#pragma once
// ZebPreferenceSet: the preferences and panes one preferences dialog shows - a widget's own
// (held by its runtime), an ad-hoc form of a script, or an engine settings dialog - with the
// dialog's texts and its validation step. The set owns its preferences and groups; the pointers it
// hands out live as long as the set.
// Thread: the user-interface thread.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/QZString.h"
#include "core/ZebPreference.h"
#include "core/ZebPreferenceGroup.h"

class ZebPreferencesDialog;

class ZebPreferenceSet {
public:
    // Called by the dialog after it wrote the values back; false keeps the dialog open.
    using ValidationCallback = std::function<bool(ZebPreferenceSet& set)>;

    ZebPreferenceSet();
    ~ZebPreferenceSet();
    ZebPreferenceSet(const ZebPreferenceSet&) = delete;
    ZebPreferenceSet& operator=(const ZebPreferenceSet&) = delete;

    // Appends the preference. A preference without a name, or whose name is already taken
    // (compared with case), is renamed "field001", "field002", ... until its name is free.
    // Preferences are never refused. Returns the preference as held by the set.
    ZebPreference* AddPreference(std::unique_ptr<ZebPreference> preference);
    // Names the preference (an empty name becomes "pref001", ...) and adds it.
    ZebPreference* AddNamedPreference(const QZString& name, std::unique_ptr<ZebPreference> preference);
    // Inserts the group before the first group of a greater order; equal orders keep the order in
    // which they were added.
    ZebPreferenceGroup* AddPreferenceGroup(std::unique_ptr<ZebPreferenceGroup> group);
    // Puts the groups in order again after an order changed (equal orders keep their places).
    void SortGroups();

    // The first preference of that name (compared with case), or null.
    ZebPreference* FindPreference(const QZString& name) const;
    bool HasPreference(const QZString& name) const { return FindPreference(name) != nullptr; }
    int CountVisiblePreferences() const noexcept;

    int GetPreferenceCount() const noexcept { return static_cast<int>(m_preferences.size()); }
    // The preference at the index in the order added, or null outside the list.
    ZebPreference* GetPreference(int index) const;
    int GetGroupCount() const noexcept { return static_cast<int>(m_groups.size()); }
    // The group at the index in pane order, or null outside the list.
    ZebPreferenceGroup* GetGroup(int index) const;

    const QZString& GetDialogTitle() const noexcept { return m_dialogTitle; }
    void SetDialogTitle(const QZString& title) { m_dialogTitle = title; }
    const QZString& GetConfirmLabel() const noexcept { return m_confirmLabel; }
    void SetConfirmLabel(const QZString& label) { m_confirmLabel = label; }
    const QZString& GetCancelLabel() const noexcept { return m_cancelLabel; }
    void SetCancelLabel(const QZString& label) { m_cancelLabel = label; }
    // A fourth text, carried for the dialog.
    const QZString& GetExtraText() const noexcept { return m_extraText; }
    void SetExtraText(const QZString& text) { m_extraText = text; }
    const ValidationCallback& GetValidationCallback() const noexcept { return m_validate; }
    void SetValidationCallback(ValidationCallback callback) { m_validate = std::move(callback); }

    // Shows the widget's main window, then runs the set's dialog modally; true when the user
    // confirmed. False at once when no preference is visible, when no dialog can be made, or when
    // this set's dialog is already running (that dialog is raised instead).
    bool ShowPreferencesDialog();
    // Raises the set's running dialog, when there is one.
    void BringDialogToFront();
    bool IsDialogOpen() const noexcept { return m_openDialog != nullptr; }

    // Process-wide default names; each counter starts at 1 and is never reset.
    static QZString NextPrefName();
    static QZString NextFieldName();

private:
    friend class ZebPreference;
    bool IsNameTaken(const QZString& name) const;
    // A preference of the set changes its name.
    void Renaming(const QZString& from, const QZString& to);
    void CountName(const QZString& name, int change);

    std::vector<std::unique_ptr<ZebPreference>> m_preferences;
    // How many preferences bear each name, by the name's sort key (compared with case): naming a
    // new preference needs no walk over the others.
    std::unordered_map<std::string, int> m_nameCounts;
    std::vector<std::unique_ptr<ZebPreferenceGroup>> m_groups;
    QZString m_dialogTitle;
    QZString m_confirmLabel;
    QZString m_cancelLabel;
    QZString m_extraText;
    ValidationCallback m_validate;
    ZebPreferencesDialog* m_openDialog = nullptr;
};
