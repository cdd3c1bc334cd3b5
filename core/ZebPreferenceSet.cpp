/*
 * Keeps the preferences in the order added, beside a count of how many bear each name, and the
 * panes sorted by their order. AddPreference settles a free name, counts it and then links the
 * preference to the set; from then on SetName reports here through Renaming, so the counts follow
 * the names. ShowPreferencesDialog gets a dialog from the host and keeps m_openDialog set while it
 * runs, which is how a second call or BringDialogToFront finds it.
 */
#include "core/ZebPreferenceSet.h"

#include <algorithm>

#include "core/ZebNameKey.h"
#include "core/ZebPreferencesDialog.h"
#include "core/ZebPreferencesDialogHost.h"

ZebPreferenceSet::ZebPreferenceSet()
    : m_dialogTitle("Quillomatics"), m_confirmLabel("Save"), m_cancelLabel("Cancel") {}

ZebPreferenceSet::~ZebPreferenceSet() = default;

bool ZebPreferenceSet::IsNameTaken(const QZString& name) const {
    return m_nameCounts.count(ZebExactNameSortKey(name)) != 0;
}

void ZebPreferenceSet::CountName(const QZString& name, int change) {
    auto count = m_nameCounts.try_emplace(ZebExactNameSortKey(name), 0).first;
    count->second += change;
    // Entries at zero must go, since IsNameTaken only tests whether the key exists. If SetName
    // gives two held preferences the same name, the count is 2, and renaming one leaves the name
    // taken.
    if (count->second <= 0) m_nameCounts.erase(count);
}

void ZebPreferenceSet::Renaming(const QZString& from, const QZString& to) {
    // The new name is counted first, so if that throws for lack of memory the old count is
    // untouched. Renaming to the same name goes from 1 to 2 and back to 1, and the entry survives.
    CountName(to, 1);
    CountName(from, -1);
}

ZebPreference* ZebPreferenceSet::AddPreference(std::unique_ptr<ZebPreference> preference) {
    if (!preference) return nullptr;
    if (preference->GetName().IsEmpty()) preference->SetName(NextFieldName());
    while (IsNameTaken(preference->GetName())) preference->SetName(NextFieldName());
    // Room is made before the name is counted, so the push_back cannot fail and leave a name
    // counted without its preference.
    m_preferences.reserve(m_preferences.size() + 1);
    CountName(preference->GetName(), 1);
    m_preferences.push_back(std::move(preference));
    // Linked last: the renames above had no set to report to, so only the final name was counted,
    // and once.
    m_preferences.back()->m_heldBy.set = this;
    return m_preferences.back().get();
}

ZebPreference* ZebPreferenceSet::AddNamedPreference(const QZString& name,
                                                    std::unique_ptr<ZebPreference> preference) {
    if (!preference) return nullptr;
    preference->SetName(name.IsEmpty() ? NextPrefName() : name);
    return AddPreference(std::move(preference));
}

ZebPreferenceGroup* ZebPreferenceSet::AddPreferenceGroup(std::unique_ptr<ZebPreferenceGroup> group) {
    if (!group) return nullptr;
    const int order = group->GetOrder();
    // With orders 1, 2, 2, 5 a new 2 lands before the 5. This relies on a sorted list, so after
    // SetOrder on a held group SortGroups must run before the next insertion.
    auto place =
        std::find_if(m_groups.begin(), m_groups.end(),
                     [order](const std::unique_ptr<ZebPreferenceGroup>& g) { return g->GetOrder() > order; });
    return m_groups.insert(place, std::move(group))->get();
}

void ZebPreferenceSet::SortGroups() {
    std::stable_sort(
        m_groups.begin(), m_groups.end(),
        [](const std::unique_ptr<ZebPreferenceGroup>& a, const std::unique_ptr<ZebPreferenceGroup>& b) {
            return a->GetOrder() < b->GetOrder();
        });
}

ZebPreference* ZebPreferenceSet::FindPreference(const QZString& name) const {
    for (const std::unique_ptr<ZebPreference>& preference : m_preferences) {
        if (preference->GetName() == name) return preference.get();
    }
    return nullptr;
}

int ZebPreferenceSet::CountVisiblePreferences() const noexcept {
    return static_cast<int>(
        std::count_if(m_preferences.begin(), m_preferences.end(),
                      [](const std::unique_ptr<ZebPreference>& p) { return !p->GetHidden(); }));
}

ZebPreference* ZebPreferenceSet::GetPreference(int index) const {
    if (index < 0 || index >= GetPreferenceCount()) return nullptr;
    return m_preferences[static_cast<size_t>(index)].get();
}

ZebPreferenceGroup* ZebPreferenceSet::GetGroup(int index) const {
    if (index < 0 || index >= GetGroupCount()) return nullptr;
    return m_groups[static_cast<size_t>(index)].get();
}

bool ZebPreferenceSet::ShowPreferencesDialog() {
    if (CountVisiblePreferences() == 0) return false;
    // A second dialog over the same set would leave two dialogs writing into one set; the open
    // one is raised instead.
    if (m_openDialog) {
        m_openDialog->BringToFront();
        return false;
    }
    ZebPreferencesDialogHost& host = ZebGetPreferencesDialogHost();
    host.ShowMainWidgetWindow(true);
    std::unique_ptr<ZebPreferencesDialog> dialog = host.CreateDialog(*this);
    if (!dialog) return false;

    // Forgets the dialog and clears the flag however the modal run ends.
    struct OpenDialogScope {
        ZebPreferencesDialogHost& host;
        // A reference to the member itself, so that the destructor clears m_openDialog and not a
        // copy.
        ZebPreferencesDialog*& open;
        OpenDialogScope(ZebPreferencesDialogHost& h, ZebPreferencesDialog*& o, ZebPreferencesDialog* d)
            : host(h), open(o) {
            open = d;
            host.SetPreferencesDialogOpen(true);
        }
        // Also runs when RunModal throws. The scope is declared after the dialog and so destroyed
        // before it, which means m_openDialog is null by the time the dialog is deleted.
        ~OpenDialogScope() {
            open = nullptr;
            host.SetPreferencesDialogOpen(false);
        }
        OpenDialogScope(const OpenDialogScope&) = delete;
        OpenDialogScope& operator=(const OpenDialogScope&) = delete;
    } scope(host, m_openDialog, dialog.get());
    return dialog->RunModal();
}

void ZebPreferenceSet::BringDialogToFront() {
    if (m_openDialog) m_openDialog->BringToFront();
}

QZString ZebPreferenceSet::NextPrefName() {
    static int counter = 0;
    // The counter is shared by all sets, so the numbers within one set may have gaps. Three digits
    // are a minimum width: 7 gives "pref007", 1000 gives "pref1000".
    return QZString::Format("pref%03d", ++counter);
}

QZString ZebPreferenceSet::NextFieldName() {
    static int counter = 0;
    return QZString::Format("field%03d", ++counter);
}
