/*
 * Checks how a script is told that an object has no such attribute. The first test calls the
 * message function directly, so only its wording counts. The second runs scripts against real
 * objects and reads the fixture's log, because an image and a text refuse in different ways. Its
 * steps share one script global and one log: the log is emptied between the two refusals, and the
 * option that permits custom attributes is set last, since no write is refused after it.
 */
#include "script/ZebJSUnknownAttribute.h"

#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"
#include "core/ZebWidgetRuntime.h"

namespace {

TEST(ZebJSUnknownAttributeTest, TheMessageTakesAnBeforeAVowelOfEitherCase) {
    struct Row {
        const char* label;
        const char* message;
    };
    const Row rows[] = {
        {"Image", "'foo' is not an Image object attribute (check spelling and case)"},
        {"event", "'foo' is not an event object attribute (check spelling and case)"},
        {"Window", "'foo' is not a Window object attribute (check spelling and case)"},
        {"HotKey", "'foo' is not a HotKey object attribute (check spelling and case)"},
        {"ContextMenuItem", "'foo' is not a ContextMenuItem object attribute (check spelling and case)"},
        {"Wireless/AirPort", "'foo' is not a Wireless/AirPort object attribute (check spelling and case)"},
        {"Umbrella", "'foo' is not an Umbrella object attribute (check spelling and case)"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ZebJSUnknownAttributeMessage(QZString("foo"), row.label).ToStdString(), row.message);
    }
    // A name with a format directive stays text.
    EXPECT_EQ(ZebJSUnknownAttributeMessage(QZString("%s%n"), "Timer").ToStdString(),
              "'%s%n' is not a Timer object attribute (check spelling and case)");
}

class ZebJSUnknownAttributeRuleTest : public script_test::ScriptTest {};

TEST_F(ZebJSUnknownAttributeRuleTest, AnImageRefusesWithAnExceptionATextWithALineAndAStop) {
    ASSERT_TRUE(Run("var img = makeImage(); var txt = makeText();"));
    EXPECT_FALSE(Run("img.foo = 1;"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].kind, "script error");
    EXPECT_NE(log.lines[0].text.find("'foo' is not an Image object attribute (check spelling and case)"),
              std::string::npos);

    // Text: the line, no exception (try/catch does not see it), and the script ends there.
    log.lines.clear();
    EXPECT_FALSE(Run("try { txt.foo = 1; } catch (e) { var caught = true; } var after = true;"));
    EXPECT_EQ(log.Of("error"), std::vector<std::string>{"'foo' is not a Text object attribute\n"});
    // This one line is the whole log, so the text's refusal added no script error beside it.
    EXPECT_EQ(log.lines.size(), 1u);
    // Each typeof gives "undefined" when its assignment did not run, so the joined word shows that
    // neither the catch block nor the statement after it was reached.
    EXPECT_EQ(Eval("typeof caught + typeof after"), "undefinedundefined");
    EXPECT_EQ(Eval("'foo' in txt"), "false");

    ASSERT_TRUE(ZebWidgetRuntime::Instance().SetWidgetOption(QZString("allowCustomObjectAttributes"), true));
    // With the option on, both writes make ordinary properties, and the sum 1 + 2 proves that both
    // were kept.
    EXPECT_TRUE(Run("img.foo = 1; txt.foo = 2;"));
    EXPECT_EQ(Eval("img.foo + txt.foo"), "3");
}

}  // namespace
