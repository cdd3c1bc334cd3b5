/*
 * Checks the script side of widget preferences against the native records behind it. A test fills
 * a record in C++, binds it to a name under the global preferences or preferenceGroups, and then
 * works from both ends: scripts read what C++ set, and the getters show what scripts wrote. Single
 * values pass straight through to the record, while list properties are copies that stay in the
 * script. A record keeps a link to its script object, which has to be cleared when that object is
 * collected. FormField objects have no record and simply keep what they are given.
 */
#include "script/ZebJSPreferences.h"

#include <gtest/gtest.h>

#include <js/GCAPI.h>

#include <memory>
#include <string>

#include "ScriptTestSupport.h"
#include "core/ZebPreference.h"
#include "core/ZebPreferenceGroup.h"
#include "core/ZebWidgetRuntime.h"

namespace {

using script_test::ScriptTest;

// The record belongs to the fixture and the binding receives only its address. A test that never
// calls MakeSize() runs with no item named "size".
class ZebJSPreferencesTest : public ScriptTest {
protected:
    // A slider preference "size" with two options, one extension and two tick labels, and its item.
    ZebPreference& MakeSize() {
        m_size.SetTitle(QZString("Size:"));
        m_size.SetType(ZebPreference::kTypeSlider);
        m_size.SetValue(QZString("12"));
        m_size.SetDefaultValue(QZString("10"));
        m_size.SetMinLength(4);
        m_size.SetMaxLength(40);
        m_size.SetTicks(5);
        m_size.SetKindByName(QZString("files"));
        m_size.SetStyleByName(QZString("save"));
        m_size.AddOption(QZString("Small"));
        m_size.AddOption(QZString("Large"));
        // There are two options but one option value: the lists are independent and need not match
        // in length.
        m_size.AddOptionValue(QZString("s"));
        m_size.AddExtension(QZString(".txt"));
        m_size.AddTickLabel(QZString("min"));
        m_size.AddTickLabel(QZString("max"));
        // This is an EXPECT because an ASSERT needs a function that returns void, and this one
        // returns the record.
        EXPECT_EQ(ZebJSCreatePreferenceObject("size", &m_size), 0);
        return m_size;
    }

    ZebPreference m_size;
};

TEST_F(ZebJSPreferencesTest, ItemsReadTheirRecord) {
    MakeSize();
    // Flags differ in how they read: hidden, notSaved and secure give the number 0, but multiple
    // gives a real boolean. Kind and style can each be read under two names, so "files" joined
    // with itself gives "filesfiles". An item has no property for its own name; that is only the
    // key under preferences.
    const struct {
        const char* expression;
        const char* value;
    } rows[] = {
        {"preferences.size.title", "Size:"},
        {"preferences.size.type", "slider"},
        {"preferences.size.value", "12"},
        {"preferences.size.defaultValue", "10"},
        {"preferences.size.minLength", "4"},
        {"preferences.size.maxLength", "40"},
        {"preferences.size.ticks", "5"},
        {"preferences.size.hidden", "0"},
        {"preferences.size.notSaved", "0"},
        {"preferences.size.secure", "0"},
        {"typeof preferences.size.multiple", "boolean"},
        {"preferences.size.kind + preferences.size.selectorKind", "filesfiles"},
        {"preferences.size.style + preferences.size.selectorStyle", "savesave"},
        {"preferences.size.option.join()", "Small,Large"},
        {"preferences.size.optionValue.join()", "s"},
        {"preferences.size.extension.join()", ".txt"},
        {"preferences.size.tickLabel.join()", "min,max"},
        {"'name' in preferences.size", "false"},
        {"Object.keys(preferences).join()", "size"},
    };
    for (const auto& row : rows) EXPECT_EQ(Eval(row.expression), row.value) << row.expression;
}

TEST_F(ZebJSPreferencesTest, WritesChangeTheRecordInMemory) {
    ZebPreference& size = MakeSize();
    // The values are chosen to force conversions: a number and booleans for the flags, a text and
    // a fraction for the lengths, and words for kind, style and type.
    ASSERT_TRUE(
        Run("var p = preferences.size;"
            "p.value = 'Paris'; p.defaultValue = 'Rome'; p.title = 'City';"
            "p.hidden = true; p.notSaved = 2; p.secure = 0; p.multiple = 1;"
            "p.minLength = '7'; p.maxLength = 8.6; p.ticks = 3; p.validator = '^a';"
            "p.validationMesg = 'no'; p.directory = '/tmp';"
            "p.selectorKind = 'folder'; p.style = 'open'; p.type = 'popup';"));
    EXPECT_EQ(size.GetValue().ToStdString(), "Paris");
    EXPECT_EQ(size.GetDefaultValue().ToStdString(), "Rome");  // the value stays as it was set
    EXPECT_EQ(size.GetTitle().ToStdString(), "City");
    EXPECT_TRUE(size.GetHidden());
    // 2 counts as true, just as 0 below counts as false.
    EXPECT_TRUE(size.GetNotSaved());
    EXPECT_FALSE(size.GetSecure());
    EXPECT_TRUE(size.GetMultiple());
    // The text '7' is converted to a number.
    EXPECT_EQ(size.GetMinLength(), 7);
    // 8.6 is rounded to the nearest whole number; cutting it off would give 8.
    EXPECT_EQ(size.GetMaxLength(), 9);
    EXPECT_EQ(size.GetTicks(), 3);
    EXPECT_EQ(size.GetValidator().ToStdString(), "^a");
    EXPECT_EQ(size.GetValidationMesg().ToStdString(), "no");
    EXPECT_EQ(size.GetDirectory().ToStdString(), "/tmp");
    // The write went through selectorKind with the singular word 'folder', yet it changes the same
    // field that kind reads, and that one answers with the plural "folders".
    EXPECT_EQ(size.GetKind(), ZebPreference::kKindFolders);
    EXPECT_EQ(size.GetStyle(), ZebPreference::kStyleOpen);
    EXPECT_EQ(size.GetType(), ZebPreference::kTypePopup);
    // A flag written as true still reads back as the number 1.
    EXPECT_EQ(Eval("preferences.size.hidden"), "1");
    EXPECT_EQ(Eval("preferences.size.kind"), "folders");

    // The lists are the item's own: neither a push nor a new array reaches the preference.
    ASSERT_TRUE(Run("preferences.size.option.push('Huge'); preferences.size.tickLabel = ['a'];"));
    EXPECT_EQ(size.GetOptionCount(), 2);
    EXPECT_EQ(size.GetTickLabelCount(), 2);
    EXPECT_EQ(Eval("preferences.size.option.join()"), "Small,Large,Huge");
    EXPECT_EQ(Eval("preferences.size.tickLabel.join()"), "a");
    // An unknown type word is logged and means text.
    ASSERT_TRUE(Run("preferences.size.type = 'dial';"));
    EXPECT_EQ(Eval("preferences.size.type"), "text");
}

TEST_F(ZebJSPreferencesTest, TheHoldersAreReadOnlyAndADeletedItemForgetsItsRecord) {
    ZebPreference& size = MakeSize();
    // Binding has stored the item in the record; this is the link that the deletion below must
    // clear.
    EXPECT_FALSE(size.GetJSObject().IsNull());
    // The writes are ignored without an error, so the run succeeds and both names still hold their
    // objects.
    ASSERT_TRUE(Run("preferences = 5; preferenceGroups = 6;"));
    EXPECT_EQ(Eval("typeof preferences + typeof preferenceGroups"), "objectobject");
    ASSERT_TRUE(Run("delete preferences.size;"));  // the run collects afterwards
    // The collection is asked for outright, so the check below does not depend on whether the run
    // itself decided to collect.
    JS_GC(Cx(), JS::GCReason::API);
    // The record outlives its item, so a link left in place would point at a collected object.
    EXPECT_TRUE(size.GetJSObject().IsNull());
    EXPECT_EQ(Eval("typeof preferences.size"), "undefined");
}

TEST_F(ZebJSPreferencesTest, FormFieldsKeepWhatIsAssignedWithoutARecord) {
    // One object is made with new and one without. Calling setOptions() leaves the assigned option
    // list as it was, so it still reads a,b.
    ASSERT_TRUE(
        Run("var f = new FormField(); f.name = 'x'; f.title = 'X'; f.type = 'checkbox';"
            "f.option = ['a', 'b']; f.hidden = true; f.setOptions(['c']);"
            "var g = FormField();"));
    // With no record behind it nothing is converted: hidden stays the boolean true, where a
    // preference item would answer 1.
    EXPECT_EQ(Eval("f.name + '|' + f.title + '|' + f.type + '|' + f.option.join() + '|' + f.hidden"),
              "x|X|checkbox|a,b|true");
    EXPECT_EQ(Eval("f instanceof FormField"), "true");
    // A field that was never set is undefined, as there is no record to supply a default.
    EXPECT_EQ(Eval("g.title"), "undefined");
}

TEST_F(ZebJSPreferencesTest, GroupItemsReadAndWriteTitleIconAndOrder) {
    ZebPreferenceSet& set = ZebWidgetRuntime::Instance().GetPreferences();
    // The set belongs to the runtime and may already hold groups, so positions are checked
    // relative to this count and from the end.
    const int before = set.GetGroupCount();
    ZebPreferenceGroup* groups[2] = {};
    const char* names[2] = {"general", "colours"};
    for (int i = 0; i < 2; ++i) {
        auto group = std::make_unique<ZebPreferenceGroup>();
        group->SetTitle(QZString(names[i]));
        group->SetIcon(QZString("icon.png"));
        group->SetOrder(i);
        // The pointer is taken before the runtime becomes the owner, and serves for the binding
        // and the checks below.
        groups[i] = group.get();
        ASSERT_TRUE(ZebWidgetRuntime::Instance().AddPreferenceGroup(QZString(names[i]), std::move(group)));
        ASSERT_EQ(ZebJSCreatePreferenceGroupObject(names[i], groups[i]), 0);
    }
    // The order is a number joined to two texts, so 0 closes the string.
    EXPECT_EQ(Eval("preferenceGroups.general.title + preferenceGroups.general.icon + "
                   "preferenceGroups.general.order"),
              "generalicon.png0");
    // The title is given as a number and arrives in the record as the text 7.
    ASSERT_TRUE(
        Run("preferenceGroups.general.order = 5; preferenceGroups.colours.title = 7;"
            "preferenceGroups.colours.icon = 'c.png';"));
    EXPECT_EQ(Eval("preferenceGroups.general.order"), "5");
    EXPECT_EQ(groups[1]->GetTitle().ToStdString(), "7");
    EXPECT_EQ(groups[1]->GetIcon().ToStdString(), "c.png");
    // The new order moves the pane behind the other.
    ASSERT_EQ(set.GetGroupCount(), before + 2);
    // "general" started at order 0, before "colours" at 1; with order 5 it comes last. The set
    // must therefore sort again when a script changes the order, not only when a group is added.
    EXPECT_EQ(set.GetGroup(set.GetGroupCount() - 2), groups[1]);
    EXPECT_EQ(set.GetGroup(set.GetGroupCount() - 1), groups[0]);
}

}  // namespace
