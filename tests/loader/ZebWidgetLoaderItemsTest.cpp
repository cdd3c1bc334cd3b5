// What the readers of actions, hot keys, preferences, groups, the about box and timers make from
// their fixtures, with their script objects; the widget settings and the failed loads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "core/ZebLog.h"
#include "core/ZebObjTimer.h"
#include "core/ZebPathForms.h"
#include "core/ZebRegistry.h"
#include "core/ZebWidgetLoader.h"
#include "script/ZebJSHotKey.h"
#include "script/ZebJSTimer.h"

namespace {

using loader_test::FixturesFolder;
using loader_test::LoaderTest;

std::string Text(const QZString& text) { return text.ToStdString(); }

// A missing action is reported with its event name, and the default-constructed action is
// returned, so the caller's further comparisons still run.
ZebAction GlobalAction(ZebWidgetRuntime& runtime, const char* event) {
    ZebAction action;
    EXPECT_TRUE(runtime.GetGlobalAction(QZString(event), action)) << event;
    return action;
}

class ZebWidgetLoaderItemsTest : public LoaderTest {};

TEST_F(ZebWidgetLoaderItemsTest, WidgetSettingsReachTheRuntime) {
    ASSERT_EQ(Load("settings.zeb"), ZebWidgetLoader::kLoaded);
    ZebWidgetRuntime& runtime = Runtime();
    EXPECT_EQ(Text(runtime.GetVersion()), "1.5");
    EXPECT_EQ(Text(runtime.GetMinimumVersion()), "2.0");
    // A required platform of Windows does not stop this load, while other-platform.zeb is refused
    // in the next test.
    EXPECT_EQ(Text(runtime.GetRequiredPlatform()), "Windows");
    EXPECT_EQ(Text(runtime.GetDefaultTracking()), "rectangle");
    EXPECT_EQ(runtime.GetDebugLevel(), kZebDebugVerbose);
    EXPECT_TRUE(runtime.GetWidgetOption(QZString(ZebWidgetRuntime::kOptionAllowCustomObjectAttributes)));
    EXPECT_TRUE(runtime.GetWidgetOption(QZString(ZebWidgetRuntime::kOptionDontRememberWindowPosition)));
    EXPECT_FALSE(runtime.GetWidgetOption(QZString(ZebWidgetRuntime::kOptionAllowArbitraryXML)));
    EXPECT_TRUE(runtime.IsLoaded());
}

// All loads here go into the same runtime, so the checks after the four failures cover what any of
// them might have left behind. The successful load has to come last, since it defines a script
// object and marks the runtime as loaded.
TEST_F(ZebWidgetLoaderItemsTest, FailedLoadsMakeNothing) {
    // The default engine version is 2.1, below the 3.0 the fixture asks for. The refusal hands the
    // needed version back through requiredVersion.
    EXPECT_EQ(Load("newer-engine.zeb"), ZebWidgetLoader::kNeedsNewerEngine);
    EXPECT_EQ(Text(requiredVersion), "3.0");
    EXPECT_EQ(Load("other-platform.zeb"), ZebWidgetLoader::kOtherPlatform);
    EXPECT_EQ(Load("not-a-widget.zeb"), ZebWidgetLoader::kNotAWidget);
    EXPECT_EQ(Text(errorText), "Widget is not a valid Quillomatics XML file");
    EXPECT_EQ(Load("parse-error.zeb"), ZebWidgetLoader::kParseFailed);
    EXPECT_EQ(Text(errorText), "Mismatched end tag at line 4");
    // The top-level debug element of a broken file still sets the level.
    EXPECT_EQ(Runtime().GetDebugLevel(), kZebDebugOff);
    // typeof gives "undefined" for a name that was never declared and does not throw, so three
    // absent objects join into this one string.
    EXPECT_EQ(Eval("typeof never + typeof tick + typeof t1"), "undefinedundefinedundefined");
    EXPECT_FALSE(Runtime().IsLoaded());

    // A newer engine reads the first one.
    EXPECT_EQ(Load("newer-engine.zeb", "3.0.1"), ZebWidgetLoader::kLoaded);
    EXPECT_EQ(Eval("typeof never"), "object");
}

// The stored debug mode wins over the widget's own setting, both in a load that succeeds and in
// one that fails on a parse error.
TEST_F(ZebWidgetLoaderItemsTest, TheEngineDebugModeTurnsDebugOutputOn) {
    ZebRegWriteInt(QZString(kZebRegDebugMode), 1);
    ASSERT_EQ(Load("debug-off.zeb"), ZebWidgetLoader::kLoaded);
    EXPECT_EQ(Runtime().GetDebugLevel(), kZebDebugOn);
    // Switches the level off by hand, so that finding it on again after the failed load can only
    // be the work of that load.
    Runtime().SetDebugLevel(kZebDebugOff);
    EXPECT_EQ(Load("parse-error.zeb"), ZebWidgetLoader::kParseFailed);
    EXPECT_EQ(Runtime().GetDebugLevel(), kZebDebugOn);
    // The value lies outside the runtime that TearDown destroys, so it is removed here to keep it
    // from later tests.
    ZebRegDeleteValue(QZString(kZebRegDebugMode));
}

TEST_F(ZebWidgetLoaderItemsTest, GlobalActionsKeepTheirTextFileAndLine) {
    ASSERT_EQ(Load("actions.zeb"), ZebWidgetLoader::kLoaded);
    const std::string description = FixturesFolder() + "actions.zeb";
    const struct {
        const char* event;  // looked up without case
        const char* script;
        std::string file;
        int line;
        float interval;
    } rows[] = {
        {"onLoad", "if (a < b) x();", description, 3, -1.0f},
        {"onUnload", "bye();", description, 0, -1.0f},
        {"onTimer", "tock();", description, 7, 0.5f},  // the second one replaced the first
        {"onIdle", "var loaded = \"<file>\";\nfrom_file();\n", FixturesFolder() + "scripts/onload.js", 1,
         -1.0f},
        {"onWakeFromSleep", "tick();\n", description, 9, -1.0f},
        {"onKeyDown", " key(); ", description, 10, -1.0f},
        {"onGainFocus", "scripts/missing.js", FixturesFolder() + "scripts/missing.js", 1, -1.0f},
        {"onScreenChanged", "", description, 0, -1.0f},
        {"onLumivaneActivated", "scripts", description, 13, -1.0f},  // a folder is no script file
    };
    for (const auto& row : rows) {
        const ZebAction action = GlobalAction(Runtime(), row.event);
        EXPECT_EQ(Text(action.script), row.script) << row.event;
        EXPECT_EQ(Text(action.file), row.file) << row.event;
        EXPECT_EQ(action.line, row.line) << row.event;
        // Exact comparison works because 0.5 and -1 have exact float forms.
        EXPECT_EQ(action.interval, row.interval) << row.event;
    }
    EXPECT_EQ(Text(GlobalAction(Runtime(), "onload").trigger), "onload");
    // A mouse event is not among the global actions, so the lookup itself returns false.
    ZebAction refused;
    EXPECT_FALSE(Runtime().GetGlobalAction(QZString("onMouseMove"), refused));
}

TEST_F(ZebWidgetLoaderItemsTest, HotKeysRegisterOnceWithTheirOneAction) {
    ASSERT_EQ(Load("hotkeys.zeb"), ZebWidgetLoader::kLoaded);
    ZebObjHotKey* show = NativeOf<ZebJSHotKey>("show");
    ZebObjHotKey* quiet = NativeOf<ZebJSHotKey>("quiet");
    ZebObjHotKey* half = NativeOf<ZebJSHotKey>("half");
    // The name contains a dash and cannot be written as a plain identifier, so it is looked up as
    // a property of the global object.
    ZebObjHotKey* badName = NativeOf<ZebJSHotKey>("this['bad-name']");
    // The pointers are used without further checks below, so a missing hot key has to end the test
    // here.
    ASSERT_TRUE(show && quiet && half && badName);
    EXPECT_EQ(Text(show->GetModifier()) + "+" + Text(show->GetKey()), "Command+F7");  // "special"
    EXPECT_EQ(Eval("show.modifier + '+' + show.key"), "Command+F7");
    EXPECT_EQ(Text(show->GetAction(QZString("onKeyDown")).script), "show();");
    EXPECT_FALSE(show->HasAction(QZString("onKeyUp")));  // only one action is read
    EXPECT_FALSE(quiet->HasAction(QZString("onKeyDown")) || quiet->HasAction(QZString("onKeyUp")));
    EXPECT_EQ(Text(half->GetModifier()), "control");  // an empty modifier means control
    EXPECT_EQ(Text(half->GetAction(QZString("onKeyUp")).script), "half();");
    EXPECT_EQ(Text(badName->GetAction(QZString("onKeyDown")).script), "tick();\n");
    EXPECT_EQ(Text(badName->GetAction(QZString("onKeyDown")).file), FixturesFolder() + "scripts/tick.js");
    // Every element holds one grab; the refused duplicate too, without a script object.
    for (ZebObjHotKey* hotKey : {show, quiet, half, badName}) EXPECT_NE(hotKey->GetHotKeyId(), 0);
    // Four named hot keys and the refused duplicate make five grabs.
    EXPECT_EQ(hotKeys.grabs.size(), 5u);
    EXPECT_EQ(Eval("show.key"), "F7");
    // Checked after the script has read modifier and key, so it also shows that reading them
    // registers nothing again: still one call for each of the five elements.
    EXPECT_EQ(hotKeys.registerCalls, 5);
}

// Follows one fixture through three views: the fields of single preferences, the sorted panes with
// the built-in window preferences added, and the script objects.
TEST_F(ZebWidgetLoaderItemsTest, PreferencesTakeEveryFieldAndTheWindowPreferencesJoin) {
    ASSERT_EQ(Load("preferences.zeb"), ZebWidgetLoader::kLoaded);
    const ZebPreferenceSet& set = Runtime().GetPreferences();
    // Joins any of the counted lists of a preference with commas. The caller passes the matching
    // pair of count and getter, so one helper serves options, option values, tick labels and
    // extensions.
    auto list = [](const ZebPreference& p, int (ZebPreference::*count)() const noexcept,
                   QZString (ZebPreference::*get)(int) const) {
        std::string joined;
        for (int i = 0; i < (p.*count)(); ++i) joined += (i ? "," : "") + Text((p.*get)(i));
        return joined;
    };
    const ZebPreference* city = set.FindPreference(QZString("city"));
    const ZebPreference* size = set.FindPreference(QZString("size"));
    const ZebPreference* file = set.FindPreference(QZString("file"));
    const ZebPreference* colour = set.FindPreference(QZString("colour"));
    const ZebPreference* secret = set.FindPreference(QZString("secret"));
    // Stops before the null pointers of missing preferences could be used below.
    ASSERT_TRUE(city && size && file && colour && secret);

    EXPECT_EQ(Text(city->GetTitle()) + "|" + Text(city->GetTypeName()) + "|" + Text(city->GetDefaultValue()) +
                  "|" + Text(city->GetDescription()) + "|" + Text(city->GetGroup()),
              "City:|popup|Paris|Where you are.|places");
    EXPECT_EQ(list(*city, &ZebPreference::GetOptionCount, &ZebPreference::GetOption), "Paris,Rome");
    EXPECT_EQ(list(*city, &ZebPreference::GetOptionValueCount, &ZebPreference::GetOptionValue), "Paris,Rome");

    EXPECT_EQ(size->GetType(), ZebPreference::kTypeSlider);
    EXPECT_EQ(size->GetMinLength(), 1);
    EXPECT_EQ(size->GetMaxLength(), 127);
    EXPECT_EQ(size->GetTicks(), 5);
    EXPECT_FALSE(size->GetHidden());
    EXPECT_EQ(list(*size, &ZebPreference::GetTickLabelCount, &ZebPreference::GetTickLabel), "small,big");

    EXPECT_EQ(file->GetKind(), ZebPreference::kKindFiles);  // from selectorKind
    EXPECT_EQ(file->GetStyle(), ZebPreference::kStyleSave);
    EXPECT_TRUE(file->GetMultiple() && file->GetNotSaved() && file->GetSecure());
    EXPECT_EQ(Text(file->GetDirectory()) + "|" + Text(file->GetPlatform()), "/tmp|linux");
    EXPECT_EQ(list(*file, &ZebPreference::GetExtensionCount, &ZebPreference::GetExtension), ".txt,.md");

    // Values that do not match the options in number are kept as read.
    EXPECT_EQ(list(*colour, &ZebPreference::GetOptionCount, &ZebPreference::GetOption), "Red,Green");
    EXPECT_EQ(list(*colour, &ZebPreference::GetOptionValueCount, &ZebPreference::GetOptionValue), "#f00");

    EXPECT_TRUE(secret->GetHidden());
    EXPECT_EQ(Text(secret->GetValidator()) + "|" + Text(secret->GetValidationMesg()),
              "^[a-z]+$|Letters only");
    EXPECT_EQ(secret->GetKind(), ZebPreference::kKindFolders);

    // The widget's windowOpacity replaces only the built-in opacity.
    EXPECT_FALSE(set.HasPreference(QZString("quillomaticsWindowOpacity")));
    // The two built-ins that the widget does not replace are added under their prefixed names.
    const ZebPreference* level = set.FindPreference(QZString("quillomaticsWindowLevel"));
    const ZebPreference* lock = set.FindPreference(QZString("quillomaticsLockWindowPosition"));
    ASSERT_TRUE(level && lock);
    // Options and values match by position, seven of each: "Topmost" stands for "topmost", and the
    // "(-" entries pair with "-". The default below, "normal", is one of the values and not a
    // label.
    EXPECT_EQ(list(*level, &ZebPreference::GetOptionCount, &ZebPreference::GetOption),
              "Floating,(-,Topmost,Normal,Below,(-,Reveal Widgets Only");
    EXPECT_EQ(list(*level, &ZebPreference::GetOptionValueCount, &ZebPreference::GetOptionValue),
              "floating,-,topmost,normal,below,-,lumivane");
    EXPECT_EQ(Text(level->GetTitle()) + "|" + Text(level->GetDefaultValue()) + "|" + Text(level->GetGroup()),
              "Level of Window:|normal|_systemPrefGroup");
    EXPECT_EQ(lock->GetType(), ZebPreference::kTypeCheckbox);
    EXPECT_EQ(Text(lock->GetDefaultValue()), "0");

    // Panes in order: General (some visible preferences have no group), then by order.
    std::vector<std::string> panes;
    // The groups come sorted by their order number: -999999999, -2, 3, 999999999. The extreme
    // numbers put General first and Window last, around the widget's own groups.
    for (int i = 0; i < set.GetGroupCount(); ++i) {
        const ZebPreferenceGroup* group = set.GetGroup(i);
        panes.push_back(Text(group->GetName()) + ":" + Text(group->GetTitle()) + ":" +
                        std::to_string(group->GetOrder()));
    }
    EXPECT_EQ(panes, (std::vector<std::string>{"_generalPrefGroup:General:-999999999", "extras:Extras:-2",
                                               "places:Places:3", "_systemPrefGroup:Window:999999999"}));
    // Index 3 is the Window pane, the last one in the sorted list.
    EXPECT_EQ(Text(set.GetGroup(3)->GetIcon()), "WindowPrefGroupIcon.png");

    // Script objects: every preference, the widget's own groups only.
    EXPECT_EQ(
        Eval("Object.keys(preferences).join()"),
        "city,size,file,colour,windowOpacity,secret,quillomaticsWindowLevel,quillomaticsLockWindowPosition");
    // Here places comes before extras, the reverse of the pane order above, so the script object
    // does not follow the sorting. The two groups with a leading underscore do not appear.
    EXPECT_EQ(Eval("Object.keys(preferenceGroups).join()"), "places,extras");
    EXPECT_EQ(Eval("preferences.city.option.join() + '|' + preferences.size.maxLength + '|' +"
                   "preferences.quillomaticsWindowLevel.type + '|' + preferenceGroups.places.icon"),
              "Paris,Rome|127|popup|places.png");
}

// Of the five preferences, a is hidden and b belongs to g, so neither asks for the General pane.
// The three window preferences are visible and have no group, and they bring it in. As they also
// replace all the built-ins, the result is two panes, General and then g.
TEST_F(ZebWidgetLoaderItemsTest, OnlyVisibleUngroupedPreferencesBringTheGeneralPane) {
    // All the widget's own are hidden or grouped: no General pane, though the Window pane comes.
    ASSERT_EQ(
        LoadText("<widget><preference name=\"a\" hidden=\"1\"/><preference name=\"b\" group=\"g\"/>"
                 "<prefGroup name=\"g\" order=\"1\"/><preference name=\"windowLevel\"/>"
                 "<preference name=\"lockWindowPosition\"/><preference name=\"windowOpacity\"/></widget>"),
        ZebWidgetLoader::kLoaded);
    const ZebPreferenceSet& set = Runtime().GetPreferences();
    // windowLevel and the other two have no group of their own: General is needed after all.
    ASSERT_EQ(set.GetGroupCount(), 2);
    EXPECT_EQ(Text(set.GetGroup(0)->GetName()), "_generalPrefGroup");
    EXPECT_EQ(Text(set.GetGroup(1)->GetName()), "g");  // all three built-ins replaced: no Window pane
    // a, b and the three window preferences make five; a built-in added beside them would raise
    // the count.
    EXPECT_EQ(set.GetPreferenceCount(), 5);
}

TEST_F(ZebWidgetLoaderItemsTest, TheAboutBoxTakesItsPagesAndTexts) {
    ASSERT_EQ(Load("about-box.zeb"), ZebWidgetLoader::kLoaded);
    const ZebObjAboutBox* about = Runtime().GetFirstAboutBox();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(Text(about->GetName()), "about");
    // The counts of images and texts are asserted before the entries are read by index.
    ASSERT_EQ(about->GetImageCount(), 3);
    EXPECT_EQ(Text(about->GetImage(0)) + "," + Text(about->GetImage(1)) + "," + Text(about->GetImage(2)),
              "Resources/about0.png,Resources/about1.png,Resources/about2.png");
    ASSERT_EQ(about->GetTextItemCount(), 3);
    const QZTextSettings version = about->GetTextItem(0);
    EXPECT_EQ(Text(version.text) + "|" + Text(version.font), "2.5|Arial");
    EXPECT_EQ(version.size, 11);
    EXPECT_EQ(version.hOffset, 20);
    EXPECT_EQ(version.vOffset, 30);
    EXPECT_EQ(version.color, (QZColor{255, 0x33, 0x66, 0x99}));
    // The first text has a shadow with its own offsets, colour and opacity, while the second has
    // none, which shows that the settings of one text do not carry over to the next.
    EXPECT_TRUE(version.shadow.enabled);
    EXPECT_EQ(version.shadow.hOffset, 1);
    EXPECT_EQ(version.shadow.vOffset, 2);
    EXPECT_EQ(version.shadow.color, (QZColor{255, 0x10, 0x20, 0x30}));
    EXPECT_EQ(version.shadow.opacity, 255);  // 300 held at the top
    const QZTextSettings text = about->GetTextItem(1);
    EXPECT_EQ(Text(text.text) + "|" + Text(text.style), "A clock|bold");
    EXPECT_EQ(text.color, (QZColor{0x80, 255, 0, 0}));
    EXPECT_FALSE(text.shadow.enabled);
    EXPECT_EQ(Text(about->GetTextItem(2).text) + "|" + Text(about->GetTextItem(2).font), "Second|Times");
    EXPECT_EQ(Eval("typeof about"), "undefined");  // about boxes have no script object
}

// The first part checks the timers of the fixture without waiting for them; the second loads a
// timer of its own and runs the event loop until its script has been seen to run.
TEST_F(ZebWidgetLoaderItemsTest, TimersBelongToTheirScriptObjectsAndTick) {
    ASSERT_EQ(Load("timers.zeb"), ZebWidgetLoader::kLoaded);
    ZebObjTimer* clock = NativeOf<ZebJSTimer>("clock");
    ZebObjTimer* beeper = NativeOf<ZebJSTimer>("beeper");
    ZebObjTimer* child = NativeOf<ZebJSTimer>("child");
    // A name that begins with a digit is no valid identifier, so it too is read as a property of
    // the global object.
    ZebObjTimer* nineLives = NativeOf<ZebJSTimer>("this['9lives']");
    ASSERT_TRUE(clock && beeper && child && nineLives);
    EXPECT_EQ(clock->GetInterval(), 0.5);
    EXPECT_TRUE(clock->GetTicking());
    // A ticking timer with an interval holds a system timer, seen as an id other than 0. Compare
    // nineLives below, which ticks but has the id 0.
    EXPECT_NE(clock->GetTimerId(), 0u);
    EXPECT_EQ(Text(clock->GetAction(QZString("onTimerFired")).script), "tick();");
    EXPECT_EQ(Text(beeper->GetAction(QZString("onTimerFired")).script), "beep();");  // its own text
    EXPECT_FALSE(beeper->GetTicking());
    EXPECT_EQ(child->GetInterval(), 2.0);
    EXPECT_EQ(Text(child->GetAction(QZString("onTimerFired")).script), "child();");
    EXPECT_TRUE(nineLives->GetTicking());
    EXPECT_EQ(nineLives->GetTimerId(), 0u);  // no interval, no system timer

    // An unnamed timer gets the next default name; one whose own text is its script runs it.
    ASSERT_EQ(LoadText("<widget><timer interval=\"0.01\" ticking=\"1\">ticks = (this.ticks || 0) + 1;</timer>"
                       "</widget>"),
              ZebWidgetLoader::kLoaded);
    // Counts the global names made of "Timer" and exactly three digits. The named timers of the
    // fixture loaded before do not match, so the one hit is the unnamed timer.
    EXPECT_EQ(Eval("Object.getOwnPropertyNames(this).filter(function (n) {"
                   "  return /^Timer\\d{3}$/.test(n); }).length"),
              "1");
    // Ten seconds is only the upper limit for a slow machine; the loop ends as soon as the first
    // tick is seen.
    QDeadlineTimer deadline(10000);
    // Timer events arrive only while events are processed, so the loop does that between its looks
    // at the counter. The script reads this.ticks because a bare ticks would throw before the
    // first assignment creates it.
    while (Eval("this.ticks || 0") == "0" && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Still "0" at this point means the deadline passed without a tick.
    EXPECT_NE(Eval("this.ticks || 0"), "0");
}

}  // namespace
