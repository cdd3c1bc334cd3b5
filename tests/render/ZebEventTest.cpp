/*
 * Checks what an event records when it is built: its click count, modifier bits, position, time
 * and data. The constructor reads the shared ZebInputState, so a test sets that state first and
 * builds the event afterwards. Click counting is also shared and carries over from one event to
 * the next, which makes the order of construction part of each test and a reset necessary between
 * sequences. The type names are checked on their own at the end.
 */
#include <gtest/gtest.h>

#include "render/ZebEvent.h"
#include "render/ZebInputState.h"

namespace {

// In milliseconds. The sequences below place their presses just inside or outside this limit.
constexpr int kDoubleClick = 500;

class ZebEventTest : public ::testing::Test {
protected:
    // Both the click count and the input state outlive a single test, so each test starts by
    // clearing what an earlier one left.
    void SetUp() override {
        ZebEvent::ResetClickCounting();
        ZebInputState::Get().SetDoubleClickTime(kDoubleClick);
        ZebInputState::Get().Set(0, QPoint(), Qt::NoModifier, false);
    }
    // Takes the test's own limit out of the shared state again, so that it does not reach later
    // tests.
    void TearDown() override { ZebInputState::Get().SetDoubleClickTime(0); }

    // Builds one event at the given time and returns its count. The screen point lies 100 pixels
    // right of and below the local one, so the two can't be mistaken for each other.
    static int Click(int type, std::uint32_t time, QPoint point) {
        ZebInputState::Get().Set(time, point + QPoint(100, 100), Qt::NoModifier, false);
        return ZebEvent(type, point + QPoint(100, 100), point).GetClickCount();
    }
};

struct ClickStep {
    int type;
    std::uint32_t time;
    QPoint point;
    int expected;
};

// Resets the counting itself, since several sequences run within one test and the fixture's SetUp
// runs once before them.
void RunClicks(const char* name, std::initializer_list<ClickStep> steps) {
    ZebEvent::ResetClickCounting();
    int index = 0;
    for (const ClickStep& step : steps) {
        ZebInputState::Get().Set(step.time, step.point, Qt::NoModifier, false);
        // Building the event is what advances the count, so each step builds exactly one.
        ZebEvent event(step.type, step.point, step.point);
        EXPECT_EQ(event.GetClickCount(), step.expected) << name << ", step " << index;
        ++index;
    }
}

// The box around the earlier press includes its left edge but not its right or bottom one: from x
// = 10, a press at 8 is inside and one at 12 is outside.
TEST_F(ZebEventTest, ClickCountingFollowsTimeAndTheHalfOpenBox) {
    const int down = ZebEvent::kMouseDown, up = ZebEvent::kMouseUp;
    RunClicks("second press 2 px right is a new click",
              {{down, 1000, {10, 10}, 1}, {up, 1050, {10, 10}, 1}, {down, 1100, {12, 10}, 1}});
    RunClicks("second press 2 px left continues",
              {{down, 1000, {10, 10}, 1}, {up, 1050, {10, 10}, 1}, {down, 1100, {8, 10}, 2}});
    RunClicks("second press 2 px below is a new click",
              {{down, 1000, {10, 10}, 1}, {up, 1050, {10, 10}, 1}, {down, 1100, {10, 12}, 1}});
    // The release comes 550 ms after its press and still reports 2, so the time limit applies to
    // presses and a release takes over the count of its press.
    RunClicks("a late release still ends the double click", {{down, 1000, {5, 5}, 1},
                                                             {up, 1010, {5, 5}, 1},
                                                             {down, 1020, {5, 5}, 2},
                                                             {up, 1020 + kDoubleClick + 50, {5, 5}, 2}});
    // 511 ms after the first press and 501 after its release, so beyond the limit measured from
    // either.
    RunClicks("a press after the double-click time starts over",
              {{down, 1000, {5, 5}, 1}, {up, 1010, {5, 5}, 1}, {down, 1011 + kDoubleClick, {5, 5}, 1}});
    // The third press is one pixel off in both directions, which the box still allows.
    RunClicks("third press makes a triple click", {{down, 1000, {5, 5}, 1},
                                                   {up, 1010, {5, 5}, 1},
                                                   {down, 1020, {5, 5}, 2},
                                                   {up, 1030, {5, 5}, 2},
                                                   {down, 1040, {6, 6}, 3},
                                                   {up, 1050, {6, 6}, 3}});
    // Unsigned subtraction gives 0x10 - 0xFFFFFFF0 = 0x20, or 32 ms; a signed or wider difference
    // would look like a huge gap.
    RunClicks("message times that wrap around still count as close together",
              {{down, 0xFFFFFFF0u, {5, 5}, 1}, {up, 0xFFFFFFF8u, {5, 5}, 1}, {down, 0x10, {5, 5}, 2}});
}

TEST_F(ZebEventTest, EventsOtherThanPressAndReleaseCountNoClicks) {
    // Called for its effect on the count; the events built next must leave it alone.
    Click(ZebEvent::kMouseDown, 1000, {5, 5});
    EXPECT_EQ(ZebEvent(ZebEvent::kMouseMoved, QPoint(5, 5), QPoint(5, 5)).GetClickCount(), 0);
    EXPECT_EQ(ZebEvent(ZebEvent::kKeyDown, u'a', 0x41).GetClickCount(), 0);
    EXPECT_EQ(ZebEvent(ZebEvent::kMessage, QZString("hello")).GetClickCount(), 0);
    // And they do not disturb the count: the release still belongs to the press.
    EXPECT_EQ(Click(ZebEvent::kMouseUp, 1010, {5, 5}), 1);
    EXPECT_EQ(Click(ZebEvent::kMouseDown, 1020, {5, 5}), 2);
}

// Control sets two bits, 0x4 and 0x1, while Shift is 0x8, Alt 0x2 and Caps Lock 0x10. Control with
// Shift is therefore 0x5 + 0x8 = 0xD, and Shift with Caps Lock 0x18. Meta and the keypad set none.
TEST_F(ZebEventTest, ModifierBitsComeFromTheInputBeingHandled) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool caps;
        int expected;
    } cases[] = {
        {Qt::NoModifier, false, 0x0},
        {Qt::ControlModifier, false, 0x5},
        {Qt::ControlModifier | Qt::ShiftModifier, false, 0xD},
        {Qt::AltModifier, false, 0x2},
        {Qt::ShiftModifier, true, 0x18},
        {Qt::MetaModifier | Qt::KeypadModifier, false, 0x0},
    };
    for (const Case& c : cases) {
        ZebInputState::Get().Set(1, QPoint(), c.modifiers, c.caps);
        EXPECT_EQ(ZebEvent(ZebEvent::kKeyUp, u'x', 0x58).GetModifiers(), c.expected) << c.expected;
    }
}

TEST_F(ZebEventTest, KeyAndDataEventsTakeTheMessagePositionAndTime) {
    // These constructors take no point, so position and time can come from this state alone; the
    // negative x must keep its sign.
    ZebInputState::Get().Set(4242, QPoint(-7, 300), Qt::NoModifier, false);
    const ZebEvent key(ZebEvent::kKeyDown, u'q', 0x51);
    EXPECT_EQ(key.GetScreenPoint(), QPoint(-7, 300));
    EXPECT_EQ(key.GetTime(), 4242u);
    EXPECT_EQ(key.GetCharacter(), u'q');
    EXPECT_EQ(key.GetKeyCode(), 0x51);
    const ZebEvent data(ZebEvent::kRunCommandInBgComplete, QZString("output"));
    EXPECT_EQ(data.GetScreenPoint(), QPoint(-7, 300));
    EXPECT_EQ(data.GetData(), QZString("output"));
    // The number is 0 for an event that carries data instead of a key.
    EXPECT_EQ(data.GetKeyCode(), 0);
}

TEST(ZebEventNames, EveryTypeHasItsName) {
    const std::pair<int, const char*> names[] = {{1, "mousedown"},
                                                 {2, "mouseup"},
                                                 {3, "keypress"},
                                                 {4, "keydown"},
                                                 {5, "keyup"},
                                                 {7, "mousemoved"},
                                                 {9, "runcommandinbgcomplete"},
                                                 {10, "message"},
                                                 {0, "unknown"},
                                                 {6, "unknown"},
                                                 {8, "unknown"},
                                                 {11, "unknown"},
                                                 {-1, "unknown"}};
    // The numbering has gaps at 6 and 8, which must give "unknown" just like values outside the
    // range.
    for (const auto& [type, name] : names) EXPECT_STREQ(ZebEvent::TypeName(type), name) << type;
    // Assigns the shared current event, then reads its name through the object instead of the
    // static function.
    ZebEvent::Current() = ZebEvent(ZebEvent::kMessage, QZString("x"));
    EXPECT_EQ(ZebEvent::Current().GetTypeName(), QZString("message"));
}

}  // namespace
