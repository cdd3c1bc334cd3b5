/*
 * Follows interface text from strings files on disk, through the lookup table and the formatting,
 * into menu labels. The table tests write small files to a temporary folder and read the table
 * directly. The tests that go through the process-wide lookup run in child processes: there the
 * hosts they need are installed before the first lookup, which fixes language and texts for that
 * process. Each such body gathers its mismatches as one string, and the parent judges the child by
 * its exit code and error output.
 */
#include "core/ZebLocalizedString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "core/StringFileParser.h"
#include "core/ZebFolders.h"
#include "core/ZebLocalizableMenu.h"
#include "core/ZebLocalizedTextTable.h"
#include "core/ZebRegistry.h"
#include "core/ZebUILocale.h"
#include "tests/core/ElementTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

const std::string kGermanResources = std::string(QZ_TEST_DATA_DIR) + "/strings/Resources";
const std::string kShippedResources = std::string(QZ_TEST_DATA_DIR) + "/../../resources/Resources";

// Replaces the file if it exists, so a test decides the whole content. Binary mode keeps the bytes
// as given, and the temporary stream is closed at the end of the statement, before a table reads
// the file.
void WriteStrings(const fs::path& resources, const std::string& folder, const std::string& text) {
    fs::create_directories(resources / folder);
    std::ofstream(resources / folder / "Localizable.strings", std::ios::binary) << text;
}

std::string Lookup(const ZebLocalizedTextTable& table, const char* key) {
    // Find gives null for an unknown key; "(none)" keeps that apart from an entry whose text is
    // empty.
    const QZString* text = table.Find(std::string_view(key));
    return text != nullptr ? text->ToStdString() : std::string("(none)");
}

TEST(ZebLocalizedTextTable, FallsBackFromLocaleToLanguageToEnglish) {
    const fs::path resources = qztest::MakeTempDir("res");
    WriteStrings(resources, "en", "\"Yes\" = \"Yes\";");
    WriteStrings(resources, "fr", "\"Yes\" = \"Oui\";");
    WriteStrings(resources, "de_AT", "\"Yes\" = \"Jo\";");
    WriteStrings(resources, "pt", "\"Yes\" =\t\"Sim\";");  // a tab: syntax error, next folder
    const QZString folder(resources.string().c_str());
    struct Case {
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {{"fr_CA", "Oui"}, {"fr", "Oui"},    {"de_AT", "Jo"},
                          {"de_DE", "Yes"}, {"es_ES", "Yes"}, {"pt_BR", "Yes"}};
    for (const Case& c : cases) {
        // Each locale gets a fresh table, so no entry is left from the case before. fr_CA has no
        // folder and takes fr. de_DE ends at en although de_AT exists, since a sibling region is
        // not tried. pt_BR finds pt, fails to parse it and goes on to en.
        ZebLocalizedTextTable table;
        table.Load(folder, QZString(c.locale));
        EXPECT_EQ(Lookup(table, "Yes"), c.expected) << c.locale;
    }
}

TEST(ZebLocalizedTextTable, NoUsableFileGivesAnEmptyTable) {
    elements_test::LogCapture log;
    const fs::path resources = qztest::MakeTempDir("res");
    // The comment is never closed, so the file fails as a whole and the entry before it is lost
    // too.
    WriteStrings(resources, "en", "\"A\" = \"B\"; /* open");
    ZebLocalizedTextTable table;
    table.Load(QZString(resources.string().c_str()), QZString("en_US"));
    EXPECT_EQ(table.GetSize(), 0u);
    EXPECT_EQ(Lookup(table, "A"), "(none)");
    // en_US is missing, then "en" is tried twice (language and fallback): both parse and fail.
    EXPECT_EQ(log.lines, std::vector<std::string>(2, "Error reading string file at line 1\n"));

    ZebLocalizedTextTable none;
    none.Load(QZString(), QZString("en_US"));
    EXPECT_EQ(none.GetSize(), 0u);
}

TEST(ZebLocalizedTextTable, FindsKeysTheTextOrderHoldsEqual) {
    const fs::path resources = qztest::MakeTempDir("res");
    // A full-width "A" orders equal to "A": the second entry is the same key and keeps the first value.
    WriteStrings(resources, "en",
                 "\"Abc\" = \"first\"; \"\xEF\xBC\xA1"
                 "bc\" = \"second\";");
    ZebLocalizedTextTable table;
    table.Load(QZString(resources.string().c_str()), QZString("en_US"));
    EXPECT_EQ(table.GetSize(), 1u);
    EXPECT_EQ(Lookup(table, "Abc"), "first");
    // The literal is split because a hex escape takes as many hex digits as follow: unsplit, the b
    // and c of "bc" would be read as part of \xA1.
    EXPECT_EQ(Lookup(table,
                     "\xEF\xBC\xA1"
                     "bc"),
              "first");
    EXPECT_EQ(Lookup(table, "abc"), "(none)");
}

TEST(ZebLocalizedTextTable, ShippedEnglishFileIsCompleteAndConsistent) {
    elements_test::LogCapture log;
    StringFileParser::Map map;
    ASSERT_TRUE(
        StringFileParser().LoadFile(QZString((kShippedResources + "/en/Localizable.strings").c_str()), map))
        << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_GT(map.size(), 50u);
    // In the English file each key is its own text, so an edit to only one side of an entry shows
    // up here.
    for (const auto& [key, value] : map) EXPECT_EQ(key.ToStdString(), value.ToStdString());
    for (const char* key : {"Quillomatics Error", "Unable to load Widget '%s'.", "Close Widget",
                            "Allowed Types (%s)", "Widget Central! Contains your Quillomatics Widgets."}) {
        EXPECT_EQ(map.count(QZString(key)), 1u) << key;
    }
    EXPECT_EQ(map.count(QZString("This Widget uses AppleScript which is not available on Windows.\n\n"
                                 "The Widget may not operate correctly.")),
              1u);
}

TEST(ZebLocalizedString, ConversionsMustFitTheKey) {
    struct Case {
        const char* format;
        const char* key;
        bool fits;
    };
    // A translation fits when its conversions, in order, are the same as the first ones of the
    // key. It may use fewer, as "nur %s" does for "%s and %s", because surplus arguments are
    // ignored, but "%s %s" for "%s" would read an argument that was not passed. The comparison is
    // strict: "%3d" does not match "%03d", a numbered "%2$s" is refused although the count is
    // right, and "%%" counts as text.
    const Case cases[] = {
        {"%s und %s", "%s and %s", true}, {"nur %s", "%s and %s", true}, {"keine", "%s and %s", true},
        {"100%% %s", "%s", true},         {"%d", "%s", false},           {"%s %s", "%s", false},
        {"%2$s %1$s", "%s %s", false},    {"%s%n", "%s", false},         {"%03d", "%03d", true},
        {"%3d", "%03d", false},           {"%s %", "%s", false},         {"%*d", "%d", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZebFormatConversionsFit(c.format, c.key), c.fits) << c.format << " for " << c.key;
    }
}

// Runs the body in a child process of its own: the texts and the locale are loaded once per
// process, so each case needs a fresh one. The body returns "" or what went wrong.
// Settings a case relies on are put back first, since all children share the test's private home.
void Isolated(const std::function<std::string()>& body) {
    // The threadsafe style starts the test program anew and runs this test up to the same
    // statement, rather than forking the current process. A forked child would inherit texts and
    // locale that earlier tests had already loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // "^$" demands an empty error output besides exit code 0, so a body that prints anything there
    // fails too. The body's hosts are gone before the exit, because they are locals of body().
    EXPECT_EXIT(
        {
            ZebRegWriteString(QZString(kZebRegLocale), QZString());
            ZebRegWriteInt(QZString(kZebRegShowMissingStrings), 0);
            const std::string failure = body();
            if (!failure.empty()) std::cerr << failure << std::endl;
            std::exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

class FixedFolders final : public ZebFolderHost {
public:
    // Installs itself for the whole process, and the destructor clears the host rather than
    // restoring an earlier one, so one object at a time may exist and it must outlive the lookups
    // that use it.
    explicit FixedFolders(std::string resources) : m_resources(std::move(resources)) {
        ZebSetFolderHost(this);
    }
    ~FixedFolders() override { ZebSetFolderHost(nullptr); }
    QZString GetFolderPath(int) override { return QZString(); }
    QZString GetResourcesFolder() override { return QZString(m_resources.c_str()); }

private:
    std::string m_resources;
};

class FixedLocale final : public ZebUILocaleHost {
public:
    // Keeps the pointer and not a copy, so the text must outlive the object; the tests pass string
    // literals.
    explicit FixedLocale(const char* locale) : m_locale(locale) { ZebSetUILocaleHost(this); }
    ~FixedLocale() override { ZebSetUILocaleHost(nullptr); }
    QZString GetSystemUILocale() override {
        ++calls;
        return QZString(m_locale);
    }
    int calls = 0;

private:
    const char* m_locale;
};

// Returns an empty string on a match, so results can be joined with += and an empty total means
// success.
std::string Expect(const std::string& what, const std::string& got, const std::string& wanted) {
    return got == wanted ? std::string() : what + ": got '" + got + "', wanted '" + wanted + "'\n";
}

TEST(ZebLocalizedString, LooksUpTheUsersLanguageOnce) {
    Isolated([] {
        FixedFolders folders(kGermanResources);
        FixedLocale locale("de_CH.UTF-8");
        std::string failures;
        failures += Expect("hit", ZebLocalizedString("Close Widget").ToStdString(),
                           "Widget schlie\xC3\x9F"
                           "en");
        failures += Expect("line break", ZebLocalizedString(QZString("Caps Lock is On")).ToStdString(),
                           "Feststelltaste aktiv\nBitte pr\xC3\xBC"
                           "fen");
        failures += Expect("miss", ZebLocalizedString("Skip Version").ToStdString(), "Skip Version");
        // The switch is read again at lookup time, unlike the texts and the locale, so turning it
        // on and off takes effect within the same process. It changes only misses; a found text
        // stays as it is.
        ZebRegWriteInt(QZString(kZebRegShowMissingStrings), 1);
        failures += Expect("miss shown", ZebLocalizedString("Skip Version").ToStdString(), "<MISSING>");
        failures += Expect("hit while shown", ZebLocalizedString("Close Widget").ToStdString(),
                           "Widget schlie\xC3\x9F"
                           "en");
        ZebRegWriteInt(QZString(kZebRegShowMissingStrings), 0);
        failures += Expect("miss again", ZebLocalizedString("Skip Version").ToStdString(), "Skip Version");
        failures += Expect("locale", ZebGetUILocale().ToStdString(), "de_CH");
        // Six lookups and the direct call above lead to a single question to the system.
        failures += Expect("locale asked once", std::to_string(locale.calls), "1");
        return failures;
    });
}

TEST(ZebLocalizedString, FormatsTakeTheTranslationOnlyWhenItFits) {
    Isolated([] {
        FixedFolders folders(kGermanResources);
        FixedLocale locale("de_DE");
        const char* name = "Uhr %s %n";  // outside text with conversions of its own stays text
        std::string failures;
        failures += Expect("fits", ZebLocalizedFormat("Unable to load Widget '%s'.", name).ToStdString(),
                           "Das Widget \xC2\xBBUhr %s %n\xC2\xAB konnte nicht geladen werden.");
        failures +=
            Expect("two arguments",
                   ZebLocalizedFormat("This Widget requires a newer version of Quillomatics (%s) than "
                                      "the one you are running (%s).",
                                      "3.0", "2.1")
                       .ToStdString(),
                   "Dieses Widget braucht Quillomatics 3.0 oder neuer (Sie haben 2.1).");
        failures +=
            Expect("dropped conversion",
                   ZebLocalizedFormat("The Trash holds %d items. Do you want to delete them permanently?", 12)
                       .ToStdString(),
                   "Den Papierkorb endg\xC3\xBCltig leeren?");
        // The translation's conversion does not suit the key, so the English key itself serves as
        // the format and the argument still appears. The next two cases end the same way.
        failures +=
            Expect("other conversion", ZebLocalizedFormat("Could not open Widget %s.", "x").ToStdString(),
                   "Could not open Widget x.");
        failures += Expect("added %n", ZebLocalizedFormat("About %s", "Clock").ToStdString(), "About Clock");
        failures += Expect(
            "reordered", ZebLocalizedFormat("Welcome to Quillomatics %s on %s", "2.1", "today").ToStdString(),
            "Welcome to Quillomatics 2.1 on today");
        failures +=
            Expect("missing key", ZebLocalizedFormat("Allowed Types (%s)", "*.png *.jpg").ToStdString(),
                   "Allowed Types (*.png *.jpg)");
        ZebRegWriteInt(QZString(kZebRegShowMissingStrings), 1);
        failures += Expect("missing key shown",
                           ZebLocalizedFormat("Allowed Types (%s)", "*.png").ToStdString(), "<MISSING>");
        return failures;
    });
}

TEST(ZebUILocale, SettingThenSystemThenEnglish) {
    struct Case {
        const char* setting;
        const char* system;
        const char* expected;
    };
    const Case cases[] = {{"fr_CA", "de_DE", "fr_CA"}, {"", "de_DE.UTF-8", "de_DE"},
                          {"", "C", "en_US"},          {"", "POSIX", "en_US"},
                          {"", "", "en_US"},           {"", "sr_RS@latin", "sr_RS"}};
    for (const Case& c : cases) {
        Isolated([&c] {
            FixedLocale locale(c.system);
            // Has to be written inside the body, as Isolated clears the setting before it calls
            // it. A setting that is not empty wins over the system; of the system's answer, what
            // follows "." or "@" is cut off, and "C" and "POSIX" give en_US.
            ZebRegWriteString(QZString(kZebRegLocale), QZString(c.setting));
            return Expect(std::string(c.setting) + "/" + c.system, ZebGetUILocale().ToStdString(),
                          c.expected);
        });
    }
}

TEST(ZebUILocale, TheFirstAnswerHoldsForTheProcess) {
    Isolated([] {
        ZebRegWriteString(QZString(kZebRegLocale), QZString("fr_FR"));
        const std::string first = ZebGetUILocale().ToStdString();
        ZebRegWriteString(QZString(kZebRegLocale), QZString("de_DE"));
        // The second call answers fr_FR although the setting now says de_DE, so a changed setting
        // counts only from the next process on.
        return Expect("first", first, "fr_FR") +
               Expect("after the change", ZebGetUILocale().ToStdString(), "fr_FR");
    });
}

// A menu as the relabelling sees it: items with a command id, a text, and separators.
class FakeMenu final : public ZebLocalizableMenu {
public:
    struct Item {
        int id;
        std::string text;  // "-" is a separator
    };
    std::vector<Item> items;

    int GetItemCount() const override { return static_cast<int>(items.size()); }
    bool IsSeparator(int position) const override { return items[static_cast<size_t>(position)].text == "-"; }
    bool GetItemText(int item, bool byPosition, QZString& text) const override {
        const Item* found = Find(item, byPosition);
        if (found == nullptr) return false;
        text = QZString(found->text.c_str());
        return true;
    }
    // The item must exist, as the result of Find is used directly. The cast is allowed because
    // items itself is not const; only Find's return type is.
    void SetItemText(int item, bool byPosition, const QZString& text) override {
        const_cast<Item*>(Find(item, byPosition))->text = text.ToStdString();
        ++sets;
    }
    int sets = 0;

private:
    // item is an index when byPosition is set and a command id otherwise. An index out of range or
    // an unknown id gives null, and the first of several equal ids wins. The pointer holds only
    // until items is changed.
    const Item* Find(int item, bool byPosition) const {
        if (byPosition)
            return item >= 0 && item < GetItemCount() ? &items[static_cast<size_t>(item)] : nullptr;
        for (const Item& i : items) {
            if (i.id == item) return &i;
        }
        return nullptr;
    }
};

TEST(ZebLocalizableMenu, RelabelsItemsButNotSeparatorsOrEmptyTexts) {
    Isolated([] {
        FixedFolders folders(kGermanResources);
        FixedLocale locale("de_DE");
        FakeMenu menu;
        menu.items = {{57664, ""},
                      {0, "-"},
                      {33002, "Widget Preferences..."},
                      {0, "-"},
                      {33000, "Close Widget"},
                      {33018, "Save Image"}};
        ZebLocalizeMenu(menu);
        std::string failures = Expect("separator", menu.items[1].text, "-");
        failures += Expect("empty", menu.items[0].text, "");
        failures += Expect("by position", menu.items[2].text, "Widget-Einstellungen ...");
        failures += Expect("close", menu.items[4].text,
                           "Widget schlie\xC3\x9F"
                           "en");
        failures += Expect("untranslated", menu.items[5].text, "Save Image");
        // Three writes: the two translated items and "Save Image", whose missing translation gives
        // its own text back. The empty item and both separators are not written.
        failures += Expect("sets", std::to_string(menu.sets), "3");

        FakeMenu byId;
        byId.items = {{33002, "Widget Preferences..."}, {33000, "Close Widget"}};
        ZebLocalizeMenuItem(byId, 33000, false);
        // No item has this id, so the call has to end without a write.
        ZebLocalizeMenuItem(byId, 4711, false);
        failures += Expect("by id", byId.items[1].text,
                           "Widget schlie\xC3\x9F"
                           "en");
        failures += Expect("other left", byId.items[0].text, "Widget Preferences...");
        return failures;
    });
}

}  // namespace
