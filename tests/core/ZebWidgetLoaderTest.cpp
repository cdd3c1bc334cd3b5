// The widget loader in the core alone: no script host (the neutral script-object factory makes
// nothing), no views. The value rules are seen through the records they fill.
#include "core/ZebWidgetLoader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ElementTestSupport.h"
#include "WidgetTestSupport.h"
#include "ZipWriter.h"
#include "core/ZebLog.h"
#include "core/ZebLogContext.h"
#include "core/ZebObjTimer.h"
#include "core/ZebRegistry.h"
#include "core/ZebTimerMap.h"
#include "core/ZebWidgetRuntime.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Keeps the error lines and lets the runtime under test be the log context.
class ErrorLines final : public ZebLogSink {
public:
    ErrorLines() { ZebSetLogSink(this); }
    ~ErrorLines() override { ZebSetLogSink(nullptr); }
    void Print(const CStringW&) override {}
    void PrintTimed(const CStringW&) override {}
    void PrintError(const CStringW& text) override { errors.push_back(QZString(text).ToStdString()); }
    void PrintScriptError(const CStringW& message, const CStringW&, const CStringW&, int line) override {
        errors.push_back(QZString(message).ToStdString() + " @" + std::to_string(line));
    }
    void PrintScriptWarning(const CStringW&, const CStringW&, const CStringW&) override {}
    void PrintInfo(const CStringW&) override {}
    void ShowWindow() override {}
    std::vector<std::string> errors;
};

class ZebWidgetLoaderTest : public ::testing::Test {
protected:
    ZebWidgetLoaderTest() {
        ZebWidgetRuntime::Instance();  // installs itself as the log context on first use
        ZebSetLogContext(&runtime);
        runtime.SetDebugLevel(kZebDebugVerbose);
        m_folder = qztest::MakeTempDir("loader");
        m_previous = fs::current_path();
        fs::current_path(m_folder);
    }
    ~ZebWidgetLoaderTest() override {
        fs::current_path(m_previous);
        ZebSetLogContext(&ZebWidgetRuntime::Instance());
    }

    int Load(const std::string& text) {
        ZebWidgetLoader loader(QZString("main.zeb"), QZString("."));
        QZString required;
        return loader.ReadWidget(QZString(std::string_view(text)), runtime, QZString("2.1"), required, -1);
    }
    // The widget's one preference, read from a description of that preference element.
    const ZebPreference& Preference(const std::string& element) {
        EXPECT_EQ(Load("<widget>" + element + "</widget>"), ZebWidgetLoader::kLoaded) << element;
        const ZebPreference* preference = runtime.GetPreferences().GetPreference(0);
        static const ZebPreference none;
        return preference != nullptr ? *preference : none;
    }
    void Write(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(qztest::WriteBytes(m_folder + "/" + name, bytes));
    }
    std::string Folder() const { return m_folder; }

    elements_test::FakeTimerService timers;
    ErrorLines log;
    ZebWidgetRuntime runtime;

private:
    std::string m_folder;
    fs::path m_previous;
};

TEST_F(ZebWidgetLoaderTest, IntegerSettingsReadWordsPercentagesAndLeadingNumbers) {
    const struct {
        const char* text;
        int value;
    } rows[] = {
        {"50%", 127}, {"100%", 255},     {"1%", 2},   {"0%", 0},    {"no", 0},
        {"false", 0}, {"TRUE", 1},       {"Yes", 1},  {"maybe", 0}, {"12px", 12},
        {" 7", 7},    {"-5", -5},        {"-5%", -5}, {"+3", 3},    {"99999999999", 2147483647},
        {"3.9", 3},   {"yes please", 0},
    };
    for (const auto& row : rows) {
        ZebWidgetRuntime fresh;
        ZebSetLogContext(&fresh);
        ZebWidgetLoader loader(QZString("main.zeb"), QZString("."));
        QZString required;
        ASSERT_EQ(loader.ReadWidget(
                      QZString("<widget><preference maxLength=\"" + std::string(row.text) + "\"/></widget>"),
                      fresh, QZString("2.1"), required, -1),
                  ZebWidgetLoader::kLoaded);
        EXPECT_EQ(fresh.GetPreferences().GetPreference(0)->GetMaxLength(), row.value) << row.text;
    }
    ZebSetLogContext(&runtime);
}

TEST_F(ZebWidgetLoaderTest, SettingsComeFromAttributesElseChildElements) {
    // An empty attribute counts as absent; a child element (any case) gives its text, CDATA or
    // last comment; an empty value leaves the record's default.
    const ZebPreference& p = Preference(
        "<preference title=\"\" type=\"checkbox\" validator=\"\">"
        "<TITLE>From the child</TITLE><Validator><!-- first --><!-- last --></Validator>"
        "<description><![CDATA[a < b]]></description><defaultValue></defaultValue>"
        "<directory>  </directory></preference>");
    EXPECT_EQ(p.GetTitle().ToStdString(), "From the child");
    EXPECT_EQ(p.GetValidator().ToStdString(), " last ");
    EXPECT_EQ(p.GetDescription().ToStdString(), "a < b");
    EXPECT_EQ(p.GetDefaultValue().ToStdString(), "");
    EXPECT_EQ(p.GetType(), ZebPreference::kTypeCheckbox);
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();  // the child elements were consumed
}

TEST_F(ZebWidgetLoaderTest, ListsTakeTheAttributeThenEveryTextOfEveryChild) {
    const ZebPreference& p = Preference(
        "<preference option=\"First\"><option>Sec<!--x-->ond</option><OPTION><![CDATA[cdata]]></OPTION>"
        "<option>Third</option></preference>");
    std::vector<std::string> options;
    for (int i = 0; i < p.GetOptionCount(); ++i) options.push_back(p.GetOption(i).ToStdString());
    // Text children only: a comment splits a text in two, CDATA gives nothing.
    EXPECT_EQ(options, (std::vector<std::string>{"First", "Sec", "ond", "Third"}));
    EXPECT_EQ(p.GetOptionValueCount(), 4);  // without optionValue, the values are the options
}

TEST_F(ZebWidgetLoaderTest, RealSettingsReadOnlyATextChildAndAreLocaleFree) {
    ASSERT_EQ(Load("<widget><timer name=\"a\" interval=\"1.5e0s\" ticking=\"1\"/>"
                   "<timer name=\"b\" ticking=\"1\"><interval><![CDATA[2]]></interval></timer>"
                   "<timer name=\"c\" ticking=\"1\"><interval>0.25</interval></timer></widget>"),
              ZebWidgetLoader::kLoaded);
    std::vector<int> periods;
    for (const auto& [id, running] : timers.running) periods.push_back(running.period);
    // Timer b's CDATA is no interval: it keeps 0 and does not tick.
    EXPECT_EQ(periods, (std::vector<int>{1500, 250}));
}

TEST_F(ZebWidgetLoaderTest, TimersWithoutScriptObjectsAreKeptByTheRuntime) {
    {
        ZebWidgetRuntime owner;
        ZebSetLogContext(&owner);
        ZebWidgetLoader loader(QZString("main.zeb"), QZString("."));
        QZString required;
        ASSERT_EQ(loader.ReadWidget(QZString("<widget><timer interval=\"1\" ticking=\"1\">"
                                             "tick();</timer></widget>"),
                                    owner, QZString("2.1"), required, -1),
                  ZebWidgetLoader::kLoaded);
        ASSERT_EQ(timers.running.size(), 1u);
        const unsigned id = timers.running.begin()->first;
        ZebObjTimer* timer = ZebTimerMap::Instance().Find(id);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->GetAction(QZString("onTimerFired")).script.ToStdString(), "tick();");
        EXPECT_EQ(timer->GetName().ToStdString().substr(0, 5), "Timer");
        ZebSetLogContext(&runtime);
    }
    // The runtime deleted it, and so its system timer.
    EXPECT_TRUE(timers.running.empty());
}

TEST_F(ZebWidgetLoaderTest, ActionTextsNamingFilesReadOnlyRegularFiles) {
    Write("click.js", "clicked(1 &lt; 2);");
    fs::create_directory(Folder() + "/folder");
    Write("folder/inner.js", "inner();");
    ASSERT_EQ(::mkfifo((Folder() + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(Load("<widget>"
                   "<action trigger=\"onLoad\">click.js</action>"
                   "<action trigger=\"onUnload\">  folder  </action>"
                   "<action trigger=\"onIdle\">" +
                   Folder() +
                   "/pipe</action>"
                   "<action trigger=\"onTimer\">/dev/zero</action>"
                   "<action trigger=\"onScreenChanged\">folder\\inner.js</action>"
                   "</widget>"),
              ZebWidgetLoader::kLoaded);
    ZebAction action;
    ASSERT_TRUE(runtime.GetGlobalAction(QZString("onLoad"), action));
    EXPECT_EQ(action.script.ToStdString(), "clicked(1 < 2);");  // the file's text, decoded
    // A folder, a FIFO and a device are no script files: their names are the script.
    ASSERT_TRUE(runtime.GetGlobalAction(QZString("onUnload"), action));
    EXPECT_EQ(action.script.ToStdString(), "folder");
    ASSERT_TRUE(runtime.GetGlobalAction(QZString("onIdle"), action));
    EXPECT_EQ(action.script.ToStdString(), Folder() + "/pipe");
    ASSERT_TRUE(runtime.GetGlobalAction(QZString("onTimer"), action));
    EXPECT_EQ(action.script.ToStdString(), "/dev/zero");
    // Backslashes of widgets written for another platform separate folders.
    ASSERT_TRUE(runtime.GetGlobalAction(QZString("onScreenChanged"), action));
    EXPECT_EQ(action.script.ToStdString(), "inner();");
}

TEST_F(ZebWidgetLoaderTest, StrictDocumentsKeepReferencesInScriptFiles) {
    Write("click.js", "a &amp;&amp; b;");
    ASSERT_EQ(Load("<?quillomatics xml-strict=\"yes\"?><widget>"
                   "<action trigger=\"onLoad\" file=\"click.js\"/>"
                   "<action trigger=\"onUnload\">x &amp;amp;&amp;amp; y;</action></widget>"),
              ZebWidgetLoader::kLoaded);
    ZebAction action;
    ASSERT_TRUE(runtime.GetGlobalAction(QZString("onLoad"), action));
    EXPECT_EQ(action.script.ToStdString(), "a &amp;&amp; b;");
    EXPECT_EQ(action.file.ToStdString(), Folder() + "/click.js");
    EXPECT_EQ(action.line, 1);
    // Inline text is decoded once more in either mode.
    ASSERT_TRUE(runtime.GetGlobalAction(QZString("onUnload"), action));
    EXPECT_EQ(action.script.ToStdString(), "x && y;");
}

TEST_F(ZebWidgetLoaderTest, DeepAndWideDescriptionsLoadOrFailCleanly) {
    // 900 levels of unknown elements inside the widget: each one reported, none through recursion.
    std::string deep = "<widget>";
    for (int i = 0; i < 900; ++i) deep += "<level>";
    for (int i = 0; i < 900; ++i) deep += "</level>";
    deep += "</widget>";
    ASSERT_EQ(Load(deep), ZebWidgetLoader::kLoaded);
    EXPECT_EQ(log.errors.size(), 900u);
    EXPECT_EQ(log.errors.back(), "Error: Unrecognized/misplaced tag 'level' @1");

    // Deeper than the parser allows: a parse error, nothing made.
    std::string deeper = "<widget>";
    for (int i = 0; i < 2000; ++i) deeper += "<level>";
    EXPECT_EQ(Load(deeper), ZebWidgetLoader::kParseFailed);

    // 2000 elements side by side.
    ZebWidgetRuntime wide;
    ZebSetLogContext(&wide);
    std::string text = "<widget>";
    for (int i = 0; i < 1000; ++i) {
        text += "<preference name=\"p" + std::to_string(i) + "\" type=\"text\"/>";
        text += "<timer name=\"t" + std::to_string(i) + "\" interval=\"1\"/>";
    }
    text += "</widget>";
    ZebWidgetLoader loader(QZString("main.zeb"), QZString("."));
    QZString required;
    EXPECT_EQ(loader.ReadWidget(QZString(std::string_view(text)), wide, QZString("2.1"), required, -1),
              ZebWidgetLoader::kLoaded);
    EXPECT_EQ(wide.GetPreferences().GetPreferenceCount(), 1000 + 3);  // and the three built-in ones
    ZebSetLogContext(&runtime);
}

// The built-in window preferences speak the user's language. Texts are read once per process, so
// this case runs in a child of its own.
TEST(ZebWidgetLoaderLocalised, TheWindowPreferencesAreLocalised) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string home = qztest::MakeTempDir("localised");
            fs::create_directories(home + "/Resources/fr");
            qztest::WriteBytes(home + "/Resources/fr/Localizable.strings",
                               "\"Level of Window:\" = \"Niveau :\";\n\"Topmost\" = \"Au-dessus\";\n"
                               "\"Opacity\" = \"Opacit\xC3\xA9\";\n");
            widget_test::SandboxFolders folders(home, home, home + "/Resources");
            ZebRegWriteString(QZString(kZebRegLocale), QZString("fr_FR"));
            ZebWidgetRuntime runtime;
            ZebWidgetLoader loader(QZString("main.zeb"), QZString("."));
            QZString required;
            std::string got = std::to_string(
                loader.ReadWidget(QZString("<widget/>"), runtime, QZString("2.1"), required, -1));
            const ZebPreferenceSet& set = runtime.GetPreferences();
            const ZebPreference* level = set.FindPreference(QZString("quillomaticsWindowLevel"));
            const ZebPreference* opacity = set.FindPreference(QZString("quillomaticsWindowOpacity"));
            if (level != nullptr && opacity != nullptr) {
                got += "|" + level->GetTitle().ToStdString() + "|" + level->GetOption(2).ToStdString() + "|" +
                       level->GetOption(1).ToStdString() + "|" + level->GetOption(3).ToStdString() + "|" +
                       opacity->GetTickLabel(1).ToStdString() + "|" + opacity->GetTickLabel(0).ToStdString();
            }
            // Untranslated texts stay English; separators and the tick label "20%" are never looked up.
            const std::string wanted = "0|Niveau :|Au-dessus|(-|Normal|Opacit\xC3\xA9|20%";
            if (got != wanted) std::cerr << "got '" << got << "'";
            std::exit(got == wanted ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
