/*
 * Exercises a preference set from the outside: how it names what it is given, how it orders
 * groups, and how it runs its dialog. Preferences and groups are handed over as owning pointers,
 * and the tests keep the raw pointer that adding returns to check the held object later. The
 * dialog tests swap in a recording host, whose list of calls shows the exact order of window, flag
 * and dialog steps. That host is registered globally for its lifetime, so a test that creates none
 * sees the behaviour without a host.
 */
#include "core/ZebPreferenceSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ZebPreferencesDialog.h"
#include "core/ZebPreferencesDialogHost.h"

namespace {

std::unique_ptr<ZebPreference> Preference(const char* name, bool hidden = false) {
    auto p = std::make_unique<ZebPreference>();
    p->SetName(name);
    p->SetHidden(hidden);
    return p;
}

std::unique_ptr<ZebPreferenceGroup> Group(const char* name, int order) {
    auto g = std::make_unique<ZebPreferenceGroup>();
    g->SetName(name);
    g->SetOrder(order);
    return g;
}

// Searching backwards from position 0 lets the prefix match at the very start and nowhere else.
bool StartsWith(const QZString& text, const char* prefix) { return text.ToStdString().rfind(prefix, 0) == 0; }

TEST(ZebPreferenceSetTest, NewSetCarriesTheDialogTexts) {
    ZebPreferenceSet set;
    EXPECT_EQ(set.GetDialogTitle().ToStdString(), "Quillomatics");
    EXPECT_EQ(set.GetConfirmLabel().ToStdString(), "Save");
    EXPECT_EQ(set.GetCancelLabel().ToStdString(), "Cancel");
    EXPECT_TRUE(set.GetExtraText().IsEmpty());
    EXPECT_FALSE(set.GetValidationCallback());
    EXPECT_EQ(set.GetPreferenceCount(), 0);
    EXPECT_EQ(set.GetGroupCount(), 0);
}

TEST(ZebPreferenceSetTest, MissingAndRepeatedNamesBecomeFreshFieldNames) {
    ZebPreferenceSet set;
    ZebPreference* unnamed = set.AddPreference(Preference(""));
    ZebPreference* a = set.AddPreference(Preference("colour"));
    ZebPreference* again = set.AddPreference(Preference("colour"));
    // The name argument wins over the name the preference already carries, so "ignored" is dropped
    // even when the argument is empty. The prefix tells the two routes apart: "pref" for an empty
    // argument here, "field" for a name replaced by AddPreference.
    ZebPreference* named = set.AddNamedPreference("", Preference("ignored"));
    ZebPreference* given = set.AddNamedPreference("size", Preference("ignored"));

    EXPECT_TRUE(StartsWith(unnamed->GetName(), "field"));
    EXPECT_EQ(a->GetName().ToStdString(), "colour");
    EXPECT_TRUE(StartsWith(again->GetName(), "field"));
    EXPECT_TRUE(StartsWith(named->GetName(), "pref"));
    EXPECT_EQ(given->GetName().ToStdString(), "size");
    EXPECT_EQ(set.FindPreference("colour"), a);
    EXPECT_EQ(set.FindPreference("Colour"), nullptr);  // names match with case
    EXPECT_TRUE(set.HasPreference("size"));

    std::set<std::string> names;
    for (int i = 0; i < set.GetPreferenceCount(); ++i)
        names.insert(set.GetPreference(i)->GetName().ToStdString());
    // A set of names drops duplicates, so equal sizes prove that all the names, generated ones
    // included, differ.
    EXPECT_EQ(names.size(), static_cast<size_t>(set.GetPreferenceCount()));
    // An index equal to the count is one past the end and gives null.
    EXPECT_EQ(set.GetPreference(set.GetPreferenceCount()), nullptr);
}

TEST(ZebPreferenceSetTest, AReplacementNameThatIsTakenEarlierInTheSetIsReplacedAgain) {
    // Two preferences of one name would overwrite each other's stored value.
    const int last = std::stoi(ZebPreferenceSet::NextFieldName().ToStdString().substr(5));
    const QZString upcoming = QZString::Format("field%03d", last + 1);
    ZebPreferenceSet set;
    set.AddPreference(Preference(upcoming.c_str()));
    set.AddPreference(Preference("size"));
    // The second "size" needs a generated name, and the first candidate is the one already held at
    // index 0. The set has to draw again instead of accepting it.
    ZebPreference* clash = set.AddPreference(Preference("size"));
    EXPECT_TRUE(StartsWith(clash->GetName(), "field"));
    EXPECT_NE(clash->GetName().ToStdString(), upcoming.ToStdString());
    EXPECT_EQ(set.FindPreference(upcoming), set.GetPreference(0));
}

TEST(ZebPreferenceSetTest, RenamingAHeldPreferenceFreesItsOldNameAndTakesTheNew) {
    ZebPreferenceSet set;
    ZebPreference* first = set.AddPreference(Preference("colour"));
    // The rename goes through the preference itself, not the set, so the later checks pass only if
    // the set compares against current names and not those seen on arrival.
    first->SetName("size");
    EXPECT_EQ(set.AddPreference(Preference("colour"))->GetName().ToStdString(), "colour");
    EXPECT_TRUE(StartsWith(set.AddPreference(Preference("size"))->GetName(), "field"));
    EXPECT_EQ(set.FindPreference("size"), first);
}

TEST(ZebPreferenceSetTest, GroupsAreKeptInOrderAndEqualOrdersInArrival) {
    ZebPreferenceSet set;
    set.AddPreferenceGroup(Group("b5", 5));
    set.AddPreferenceGroup(Group("system", 999999999));
    set.AddPreferenceGroup(Group("a5", 5));
    set.AddPreferenceGroup(Group("zero", 0));
    set.AddPreferenceGroup(Group("general", -999999999));
    set.AddPreferenceGroup(Group("c5", 5));
    std::vector<std::string> order;
    for (int i = 0; i < set.GetGroupCount(); ++i) order.push_back(set.GetGroup(i)->GetName().ToStdString());
    // Negative orders come first, then zero. The three groups of order 5 stay as b5, a5, c5, their
    // order of arrival, which is not alphabetical.
    EXPECT_EQ(order, (std::vector<std::string>{"general", "zero", "b5", "a5", "c5", "system"}));
}

// A dialog host that records the calls and what the set looked like while its dialog ran.
class RecordingHost final : public ZebPreferencesDialogHost {
public:
    // Stands in for a modal dialog by calling back into the set from inside RunModal, where a real
    // one would be waiting for the user.
    class Dialog final : public ZebPreferencesDialog {
    public:
        Dialog(RecordingHost& host, ZebPreferenceSet& set) : m_host(host), m_set(set) {}
        bool RunModal() override {
            m_host.calls.push_back(m_set.IsDialogOpen() ? "run(open)" : "run");
            m_set.BringDialogToFront();
            // Asking for the dialog while it is open must not start a second one. The request
            // returns false and brings the running dialog to the front.
            m_host.calls.push_back(m_set.ShowPreferencesDialog() ? "nested:true" : "nested:false");
            return m_host.confirm;
        }
        void BringToFront() override { m_host.calls.push_back("front"); }

    private:
        RecordingHost& m_host;
        ZebPreferenceSet& m_set;
    };

    // The constructor makes this object the global host and the destructor clears it, so no later
    // test is left with a dangling pointer.
    RecordingHost() { ZebSetPreferencesDialogHost(this); }
    ~RecordingHost() override { ZebSetPreferencesDialogHost(nullptr); }
    void ShowMainWidgetWindow(bool show) override { calls.push_back(show ? "show" : "hide"); }
    void SetPreferencesDialogOpen(bool open) override { calls.push_back(open ? "flag:on" : "flag:off"); }
    std::unique_ptr<ZebPreferencesDialog> CreateDialog(ZebPreferenceSet& set) override {
        calls.push_back("create");
        return std::make_unique<Dialog>(*this, set);
    }

    std::vector<std::string> calls;
    bool confirm = true;
};

TEST(ZebPreferenceSetTest, DialogRunsOnceWithTheMainWindowShownAndTheFlagSetWhileItRuns) {
    RecordingHost host;
    ZebPreferenceSet set;
    // A hidden preference is held by the set but does not count as visible, so it cannot open a
    // dialog by itself.
    set.AddPreference(Preference("secret", true));
    EXPECT_EQ(set.CountVisiblePreferences(), 0);
    EXPECT_FALSE(set.ShowPreferencesDialog());
    EXPECT_TRUE(host.calls.empty());  // nothing visible: no window, no dialog

    set.AddPreference(Preference("name"));
    EXPECT_EQ(set.CountVisiblePreferences(), 1);
    EXPECT_TRUE(set.ShowPreferencesDialog());
    // The first "front" comes from the direct BringDialogToFront call, the second from the refused
    // nested request. "create" appears once, and the flag is set only around the modal run.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"show", "create", "flag:on", "run(open)", "front",
                                                    "front", "nested:false", "flag:off"}));
    EXPECT_FALSE(set.IsDialogOpen());

    host.confirm = false;
    host.calls.clear();
    EXPECT_FALSE(set.ShowPreferencesDialog());
    // Cancelling changes the result but not the clean-up: the open flag is still switched off
    // last.
    EXPECT_EQ(host.calls.back(), "flag:off");
}

TEST(ZebPreferenceSetTest, WithoutADialogHostNothingIsConfirmed) {
    ZebPreferenceSet set;
    ZebPreference* p = set.AddPreference(Preference("name"));
    p->SetValue("kept");
    EXPECT_FALSE(set.ShowPreferencesDialog());
    EXPECT_FALSE(set.IsDialogOpen());
    // The failed attempt leaves the value as it was.
    EXPECT_EQ(p->GetValue().ToStdString(), "kept");
}

}  // namespace
