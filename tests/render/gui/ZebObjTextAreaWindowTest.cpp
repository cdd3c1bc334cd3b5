// A text-area element in a widget window, made by the rendering factory: the element's properties
// reach its text area, its focus call gives the area the window's keyboard, and keys typed into the
// window run the element's key actions in their order, a rejecting key-press action keeping the
// character out.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <initializer_list>

#include "core/ZebObjTextArea.h"
#include "render/QZTextArea.h"
#include "tests/render/gui/WidgetWindowTestSupport.h"

namespace {

using wwtest::Strings;

class TextAreaElementTest : public wwtest::WidgetWindowTest {
protected:
    // Attaches the actions before the runtime takes the element over, and sets the window last.
    // The returned pointer doesn't own the element: it must not be used once the runtime has
    // removed the text area. A failed registration is only an EXPECT, since ASSERT needs a
    // function returning void.
    ZebObjTextArea* AddTextArea(const char* name, ZebObjWindow* window,
                                std::initializer_list<const char*> actions) {
        auto area = std::make_unique<ZebObjTextArea>();
        // Taken before the move below, which leaves the unique_ptr empty.
        ZebObjTextArea* element = area.get();
        for (const char* trigger : actions) Act(*element, trigger);
        EXPECT_TRUE(runtime.RegisterTextArea(QZString(name), std::move(area)));
        element->SetParentWindow(window);
        return element;
    }
    // Sends a press and a release with the same text. sendEvent delivers directly, so the key has
    // been handled by the time this returns and callers can check at once.
    static void Type(QZWidgetWindow& window, int key, const QString& text) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(window.GetSurface(), &event);
        }
    }
};

// The steps build on one another: the text left by one is the starting point of the next, so
// reordering them changes the expected strings.
TEST_F(TextAreaElementTest, TheElementDrivesItsTextAreaAndHearsItsKeys) {
    ZebObjWindow* main = AddWindow("main");
    ZebObjTextArea* field = AddTextArea("field", main, {"onKeyPress", "onKeyDown", "onKeyUp"});
    auto* area = dynamic_cast<QZTextArea*>(field->GetTextAreaView());
    ASSERT_NE(area, nullptr);

    field->SetHOffset(10);
    field->SetVOffset(5);
    field->SetWidth(200);
    field->SetLines(2);
    // The name is split: "Arial" is read back as the font, and "Bold" arrives as the area's style.
    field->SetFont(QZString("Arial Bold"));
    field->SetSize(14);
    field->SetColor(QZString("#336699"));
    field->SetBgColor(QZString("#FFFFFF"));
    field->SetBgOpacity(255);
    // Line feeds are read back as carriage returns, here and in all later expectations.
    field->SetText(QZString("one\ntwo"));
    EXPECT_EQ(field->GetText().ToStdString(), "one\rtwo");
    EXPECT_EQ(field->GetFont().ToStdString(), "Arial");
    EXPECT_EQ(area->GetStyle(), QZTextArea::kStyleBold);
    EXPECT_EQ(field->GetSize(), 14);
    EXPECT_EQ(field->GetColor().ToStdString(), "#336699");
    EXPECT_EQ(area->GetBgColor(), (QZColor{255, 255, 255, 255}));

    QZWidgetWindow& window = WindowOf(main);
    Place(main, 100, 100);
    EXPECT_EQ(area->GetWindow(), &window);
    EXPECT_EQ(field->GetHeight(), 2 * area->GetLineHeight());
    // The window reaches to the far edge of its content: 10 offset + 200 width = 210 across, and 5
    // offset + two lines down.
    EXPECT_EQ(window.GetWindowRect(), QRect(100, 100, 210, 5 + 2 * area->GetLineHeight()));
    EXPECT_TRUE(area->IsMultiLine());

    field->Focus();
    EXPECT_EQ(window.GetKeyFocusView(), static_cast<QZView*>(area));
    EXPECT_EQ(field->Select(0, 3), 3);
    EXPECT_EQ(field->GetSelection().ToStdString(), "one");
    // The insertion point ends up behind the replacement, which is why the x typed below gives
    // "1x\rtwo".
    EXPECT_EQ(field->ReplaceSelection(QZString("1")), 1);
    EXPECT_EQ(field->GetText().ToStdString(), "1\rtwo");

    bool reject = false;
    Strings seen;
    runner.onRun = [&] {
        const std::string& label = runner.runs.back().label;
        // The text is captured while the action runs, which shows the order: onKeyPress still sees
        // "1\rtwo", then the character goes in, and onKeyDown sees "1x\rtwo".
        seen.push_back(label + " " + field->GetText().ToStdString());
        if (reject && label == "field/onKeyPress") field->RejectKeyPress();
    };
    Type(window, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(seen, (Strings{"field/onKeyPress 1\rtwo", "field/onKeyDown 1x\rtwo", "field/onKeyUp 1x\rtwo"}));
    seen.clear();
    // A rejected press leaves the text alone and skips onKeyDown, yet the release still runs
    // onKeyUp.
    reject = true;
    Type(window, Qt::Key_Y, QStringLiteral("y"));
    EXPECT_EQ(seen, (Strings{"field/onKeyPress 1x\rtwo", "field/onKeyUp 1x\rtwo"}));

    // Read-only takes the keyboard away; secure shows bullets but scripts still read the text.
    field->SetEditable(false);
    EXPECT_FALSE(field->GetEditable());
    EXPECT_EQ(window.GetKeyFocusView(), nullptr);
    field->SetSecure(true);
    EXPECT_TRUE(area->IsSecure());
    EXPECT_EQ(field->GetText().ToStdString(), "1x\rtwo");
    field->SetScrollbar(false);
    EXPECT_FALSE(field->GetScrollbar());
    EXPECT_EQ(area->GetScrollBar(), nullptr);
}

// The hook removes the area from inside its own action, while the key is still being handled, so
// nothing after that may touch the element.
TEST_F(TextAreaElementTest, AKeyActionThatRemovesItsTextAreaEndsTheKeyThere) {
    ZebObjWindow* main = AddWindow("main");
    QZWidgetWindow& window = WindowOf(main);
    struct Case {
        bool composed;  // composed text of two characters rather than a key
        const char* removedBy;
        // The labels expected up to and including the removing action. Nothing follows it: no
        // onKeyUp for a key, and no actions for the "z" of composed "yz".
        Strings runs;
    };
    const Case cases[] = {
        {false, "field/onKeyPress", {"field/onKeyPress"}},
        {false, "field/onKeyDown", {"field/onKeyPress", "field/onKeyDown"}},
        {true, "field/onKeyPress", {"field/onKeyPress"}},
        {true, "field/onKeyDown", {"field/onKeyPress", "field/onKeyDown"}},
    };
    for (const Case& c : cases) {
        // The name can be registered again because the previous round removed its area. The window
        // is shared by all rounds.
        ZebObjTextArea* field = AddTextArea("field", main, {"onKeyPress", "onKeyDown", "onKeyUp"});
        field->SetWidth(200);
        field->SetLines(2);
        Place(main, 100, 100);
        // Each round has a new area, so it has to be given the keyboard again.
        field->Focus();
        runner.runs.clear();
        runner.onRun = [&] {
            if (runner.runs.back().label == c.removedBy) runtime.RemoveTextArea(QZString("field"));
        };
        if (c.composed) {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("yz"));
            QCoreApplication::sendEvent(window.GetSurface(), &commit);
        } else {
            Type(window, Qt::Key_X, QStringLiteral("x"));
        }
        // The hook refers to this round's case and must not stay in place for the next round's
        // setup.
        runner.onRun = nullptr;
        EXPECT_EQ(TakeRuns(), c.runs) << c.composed << " " << c.removedBy;
    }
}

}  // namespace
