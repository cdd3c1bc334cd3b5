// The command line: its cuts and the argument list it becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updatesvc/launch/CommandLine.h"

namespace updsvc {
namespace {

using Words = std::vector<std::string>;

// After the program name, backslashes matter only in front of a quote: each pair becomes one, and
// an odd one left over makes the quote literal. So a\\"b c" yields a\b c with the quote opening a
// quoted stretch, while a\\\"b yields a\"b. A doubled quote inside quotes yields one literal
// quote.
TEST(CommandLineTest, SplitsByTheRuntimeQuotingRules) {
    const struct {
        std::string line;
        Words words;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"setup", {"setup"}},
        {"  setup  /q  ", {"setup", "/q"}},
        {"setup a\tb", {"setup", "a", "b"}},
        {R"("C:\Program Files\u\setup.exe" /q)", {R"(C:\Program Files\u\setup.exe)", "/q"}},
        {R"(pro"g na"me x)", {"prog name", "x"}},
        {R"(p\" x)", {R"(p\ x)"}},  // in the program name a quote only toggles quoting
        {R"(p "a b" c)", {"p", "a b", "c"}},
        {R"(p a\\b)", {"p", R"(a\\b)"}},
        {R"(p a\"b)", {"p", R"(a"b)"}},
        {R"(p a\\"b c" d)", {"p", R"(a\b c)", "d"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p "a""b" c)", {"p", R"(a"b)", "c"}},
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p "open)", {"p", "open"}},
        {R"(p "a \" b")", {"p", R"(a " b)"}},
        {R"(p ab"c d"e)", {"p", "abc de"}},
        {R"(p $(id);rm -rf /)", {"p", "$(id);rm", "-rf", "/"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

TEST(CommandLineTest, CutsTheLineAndAddsTheSilentSwitchWithoutFullRights) {
    const std::string longLine = "setup " + std::string(1494, 'a');  // 1500 bytes
    const std::string root = BuildCommandLine(longLine, true);
    // With full rights the line is cut to 1023 bytes and gets no switch.
    EXPECT_EQ(root, longLine.substr(0, 1023));

    const std::string user = BuildCommandLine(longLine, false);
    // The cut comes before the switch is added, so the switch survives whole: 992 + 12 = 1004
    // bytes.
    EXPECT_EQ(user, longLine.substr(0, 992) + " /verysilent");
    // Of the 992 bytes kept, "setup " takes 6, which leaves 986.
    EXPECT_EQ(SplitCommandLine(user), (Words{"setup", std::string(986, 'a'), "/verysilent"}));

    EXPECT_EQ(BuildCommandLine("setup /q", true), "setup /q");
    EXPECT_EQ(BuildCommandLine("", false), " /verysilent");
    // A cut inside quotes swallows the switch into the quoted word, as the cut always did.
    const std::string quoted = "setup \"" + std::string(1000, 'b');
    // The opening text with its quote takes 7 of the 992 bytes, leaving 985 letters; the quote is
    // never closed.
    EXPECT_EQ(SplitCommandLine(BuildCommandLine(quoted, false)).back(),
              std::string(985, 'b') + " /verysilent");
}

}  // namespace
}  // namespace updsvc
