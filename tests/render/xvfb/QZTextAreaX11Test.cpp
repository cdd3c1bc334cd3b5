// A text area in a real window on a private X server, typed into with xdotool: keys from the
// keyboard reach the editor with the element's key events, a keyboard selection becomes the X
// primary selection and the middle button pastes it, and Caps Lock as the server holds it raises the
// warning of a secure area.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <string>
#include <vector>

#include "render/QZCapsLockBalloon.h"
#include "render/QZTextArea.h"
#include "render/QZWindow.h"
#include "tests/render/gui/ViewTestSupport.h"
#include "tests/render/xvfb/XvfbServer.h"
#include "tests/render/xvfb/XvfbTestSupport.h"

namespace {

class QZTextAreaX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_SKIP_WITHOUT_XVFB();
        xdotool = xvfbtest::FindProgram("xdotool");
        if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
        ASSERT_TRUE(window.Create());
        element = viewtest::MakeElement("field", {"onKeyPress", "onKeyDown", "onKeyUp"});
        area = QZRef<QZTextArea>::Make(element.get(), nullptr);
        area->SetPosition(QPoint(0, 0));
        area->SetWidth(300);
        area->SetHeight(100);
        area->SetBgColor(QZColor{255, 255, 255, 255});
        window.AddView(area.Get());
        window.SetFrame(QRect(kOrigin, QSize(1, 1)));
        window.Render();
        window.ShowWindow(true);
        ASSERT_TRUE(xvfbtest::WaitFor([&] { return window.GetSurface()->isExposed(); }));
    }

    // Runs xdotool with these arguments; whether it succeeded.
    bool Xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), xdotool);
        return xvfbtest::RunProgram(arguments) == 0;
    }
    // Clicks with a button at a point of the window.
    bool Click(QPoint local, int button = 1) {
        const QPoint screen = kOrigin + local;
        return Xdotool({"mousemove", std::to_string(screen.x()), std::to_string(screen.y()), "click",
                        std::to_string(button)});
    }
    bool DataIs(const char* text) {
        return xvfbtest::WaitFor([&] { return area->GetData().ToStdString() == text; });
    }

    static constexpr QPoint kOrigin{200, 200};
    std::string xdotool;
    viewtest::FakeRuntime runtime;
    std::unique_ptr<ZebObject> element;
    QZWindow window;
    QZRef<QZTextArea> area;
};

TEST_F(QZTextAreaX11Test, TypedKeysReachTheEditorWithTheElementsKeyEvents) {
    ASSERT_TRUE(Click(QPoint(150, 50)));
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return area->HasKeyFocus(); }));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "Hello world"}));
    EXPECT_TRUE(DataIs("Hello world")) << area->GetData().ToStdString();
    ASSERT_TRUE(Xdotool({"key", "--delay", "20", "BackSpace", "BackSpace", "Return", "Home", "x"}));
    EXPECT_TRUE(DataIs("Hello wor\rx")) << area->GetData().ToStdString();
    ASSERT_TRUE(Xdotool({"key", "--delay", "20", "ctrl+z"}));
    EXPECT_TRUE(DataIs("Hello wor\r")) << area->GetData().ToStdString();

    // Every character ran onKeyPress, then onKeyDown; every key onKeyUp.
    int presses = 0;
    int downs = 0;
    for (const viewtest::RecordedEvent& e : runtime.events) {
        presses += e.event == "onKeyPress";
        downs += e.event == "onKeyDown";
    }
    // "Hello world", two Backspaces, Return, "x", and Control+Z's control character.
    EXPECT_EQ(presses, 11 + 2 + 1 + 1 + 1);
    EXPECT_EQ(downs, presses);
    EXPECT_TRUE(area->IsCaretShown() || area->GetCaretAnimation() != nullptr);
}

TEST_F(QZTextAreaX11Test, TheKeyboardSelectionIsTheXSelectionAndTheMiddleButtonPastesIt) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    ASSERT_TRUE(Click(QPoint(150, 50)));
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return area->HasKeyFocus(); }));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "abc def"}));
    ASSERT_TRUE(DataIs("abc def"));
    ASSERT_TRUE(Xdotool({"key", "--delay", "20", "shift+Left", "shift+Left"}));
    EXPECT_TRUE(
        xvfbtest::WaitFor([&] { return clipboard->text(QClipboard::Selection) == QStringLiteral("ef"); }));

    // Pasted where the middle button goes down: past the end of the text.
    ASSERT_TRUE(Click(QPoint(250, 5), 2));
    EXPECT_TRUE(DataIs("abc defef")) << area->GetData().ToStdString();

    // A secure area offers nothing.
    area->SetSecure(true);
    clipboard->setText(QStringLiteral("kept"), QClipboard::Selection);
    ASSERT_TRUE(Xdotool({"key", "--delay", "20", "shift+Home"}));
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return area->GetEditor().GetSelectionStart() == 0; }));
    EXPECT_EQ(clipboard->text(QClipboard::Selection).toStdString(), "kept");
}

TEST_F(QZTextAreaX11Test, CapsLockOnTheServerWarnsInASecureArea) {
    area->SetSecure(true);
    ASSERT_TRUE(Click(QPoint(150, 50)));
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return area->HasKeyFocus(); }));
    EXPECT_EQ(area->GetCapsLockWarning(), nullptr);
    ASSERT_TRUE(Xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return area->GetCapsLockWarning() != nullptr; }));
    EXPECT_TRUE(area->GetCapsLockWarning()->IsShown());
    ASSERT_TRUE(Xdotool({"type", "a"}));
    EXPECT_TRUE(DataIs("A")) << area->GetData().ToStdString();
    EXPECT_EQ(area->GetCapsLockWarning(), nullptr);
    ASSERT_TRUE(Xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(Xdotool({"key", "Caps_Lock"}));
    ASSERT_TRUE(xvfbtest::WaitFor([&] { return area->GetCapsLockWarning() != nullptr; }));
    ASSERT_TRUE(Xdotool({"key", "Caps_Lock"}));
    EXPECT_TRUE(xvfbtest::WaitFor([&] { return area->GetCapsLockWarning() == nullptr; }));
}

}  // namespace
