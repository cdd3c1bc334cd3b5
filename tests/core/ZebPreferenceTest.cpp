/*
 * Pins down how a single preference parses the words and values a widget gives it. Table rows each
 * use a fresh preference, so no row inherits state from the one before. Unknown words fall back to
 * a default in all three word setters, though the type setter is the one whose error log is
 * checked here. Values are held as text, with integers and option labels derived from that text on
 * request.
 */
#include "core/ZebPreference.h"

#include <gtest/gtest.h>

#include <climits>

#include "ElementTestSupport.h"

namespace {

TEST(ZebPreferenceTest, NewPreferenceHasTheEngineDefaults) {
    ZebPreference p;
    EXPECT_EQ(p.GetType(), ZebPreference::kTypeText);
    EXPECT_EQ(p.GetTypeName().ToStdString(), "text");
    EXPECT_EQ(p.GetMaxLength(), 250);
    EXPECT_EQ(p.GetMinLength(), 0);
    EXPECT_EQ(p.GetKindName().ToStdString(), "both");
    EXPECT_EQ(p.GetStyleName().ToStdString(), "open");
    EXPECT_EQ(p.GetGroup().ToStdString(), "_generalPrefGroup");
    EXPECT_FALSE(p.GetHidden());
    EXPECT_FALSE(p.GetNotSaved());
    EXPECT_FALSE(p.GetSecure());
    EXPECT_FALSE(p.GetMultiple());
    EXPECT_EQ(p.GetTicks(), 0);
    EXPECT_TRUE(p.GetValue().IsEmpty());
    EXPECT_TRUE(p.GetPlatform().IsEmpty());
    EXPECT_TRUE(p.GetJSObject().IsNull());
    EXPECT_EQ(p.GetOptionCount() + p.GetOptionValueCount() + p.GetExtensionCount() + p.GetTickLabelCount(),
              0);
}

TEST(ZebPreferenceTest, TypeWordsIgnoreCaseAndAnUnknownWordIsLoggedAsText) {
    struct Case {
        const char* word;
        int type;
        const char* name;
    };
    // The numbers 100 to 107 are checked as literals, so renumbering the type constants fails
    // here. Both spellings of colour give 106 and report the name "color".
    const Case cases[] = {
        {"text", 100, "text"},     {"POPUP", 101, "popup"},       {"CheckBox", 102, "checkbox"},
        {"slider", 103, "slider"}, {"Selector", 104, "selector"}, {"font", 105, "font"},
        {"color", 106, "color"},   {"Colour", 106, "color"},      {"HotKey", 107, "hotkey"},
    };
    elements_test::LogCapture log;
    for (const Case& c : cases) {
        ZebPreference p;
        // Starting from a type other than the default shows that the word "text" really sets the
        // type instead of leaving it alone.
        p.SetType(ZebPreference::kTypeSlider);
        p.SetTypeByName(c.word);
        EXPECT_EQ(p.GetType(), c.type) << c.word;
        EXPECT_EQ(p.GetTypeName().ToStdString(), c.name) << c.word;
    }
    EXPECT_TRUE(log.errors.empty());

    ZebPreference p;
    p.SetName("shade");
    p.SetType(ZebPreference::kTypeColor);
    // An unknown word does not keep the earlier colour type but resets it to text. The logged word
    // is in lower case, "list", although "LIST" was given.
    p.SetTypeByName("LIST");
    EXPECT_EQ(p.GetType(), ZebPreference::kTypeText);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], "'list' is not a valid type for preference 'shade'; defaulting to 'text'");
}

TEST(ZebPreferenceTest, KindAndStyleWordsMatchWithCase) {
    struct Case {
        const char* word;
        const char* kind;
        const char* style;
    };
    // Each word goes to both setters, so a word that belongs to one also shows the other's
    // fallback: "save" sets the style and leaves the kind at "both". Singular and plural are
    // accepted, but "Files" is unknown because of its capital.
    const Case cases[] = {
        {"files", "files", "open"},    {"file", "files", "open"}, {"folders", "folders", "open"},
        {"folder", "folders", "open"}, {"Files", "both", "open"}, {"save", "both", "save"},
        {"Save", "both", "open"},      {"open", "both", "open"},  {"", "both", "open"},
    };
    for (const Case& c : cases) {
        ZebPreference p;
        p.SetKindByName(c.word);
        p.SetStyleByName(c.word);
        EXPECT_EQ(p.GetKindName().ToStdString(), c.kind) << c.word;
        EXPECT_EQ(p.GetStyleName().ToStdString(), c.style) << c.word;
    }
}

TEST(ZebPreferenceTest, ValueAsIntReadsTheLeadingIntegerAndHoldsItsRange) {
    struct Case {
        const char* value;
        int number;
    };
    // Leading white space is skipped, then an optional sign must be followed directly by a digit,
    // so "- 5" gives 0. Reading stops at the first character that is not a digit, as in "3.9".
    // Numbers beyond the range are held at its ends: 2147483648, one too many, gives INT_MAX.
    const Case cases[] = {
        {" 42px", 42},
        {"-3", -3},
        {"+7 apples", 7},
        {"\t\n 12", 12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"3.9", 3},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        ZebPreference p;
        p.SetValue(c.value);
        EXPECT_EQ(p.GetValueAsInt(), c.number) << '"' << c.value << '"';
    }
    ZebPreference p;
    p.SetValueAsInt(-3);
    EXPECT_EQ(p.GetValue().ToStdString(), "-3");
    // An empty value selects the fallback, so an empty text cannot be set this way.
    p.SetValueOrDefault("", "fallback");
    EXPECT_EQ(p.GetValue().ToStdString(), "fallback");
    p.SetValueOrDefault("given", "fallback");
    EXPECT_EQ(p.GetValue().ToStdString(), "given");
}

TEST(ZebPreferenceTest, OptionsAndTheirValuesMapBothWays) {
    ZebPreference p;
    p.AddOption("Red");
    p.AddOption("Blue");
    p.AddOption("Green");
    // Option values pair with options by position. "Red" gets "#f00", "Blue" an empty value and
    // "Green" none, and the last two both stand for themselves.
    p.AddOptionValue("#f00");
    p.AddOptionValue("");  // an empty value stands for the label itself
    EXPECT_EQ(p.OptionValueForOption("Red").ToStdString(), "#f00");
    EXPECT_EQ(p.OptionValueForOption("Blue").ToStdString(), "Blue");
    EXPECT_EQ(p.OptionValueForOption("Green").ToStdString(), "Green");
    EXPECT_TRUE(p.OptionValueForOption("red").IsEmpty());
    EXPECT_EQ(p.OptionForValue("#f00").ToStdString(), "Red");
    EXPECT_EQ(p.OptionForValue("Blue").ToStdString(), "Blue");
    EXPECT_TRUE(p.OptionForValue("Red").IsEmpty());  // Red is stored as #f00
    EXPECT_TRUE(p.OptionForValue("#0f0").IsEmpty());

    EXPECT_EQ(p.GetOption(2).ToStdString(), "Green");
    // Indexes past the end or below zero give an empty text.
    EXPECT_TRUE(p.GetOption(3).IsEmpty());
    EXPECT_TRUE(p.GetOptionValue(-1).IsEmpty());
}

}  // namespace
