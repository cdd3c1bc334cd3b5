// The TextArea class against a text-area view that records what it is asked (its own properties,
// which of them read back from the element, the argument forms of focus, select, replaceSelection
// and rejectKeyPress), and on the engine's own text area in a widget window that gets real keys.
#include "script/ZebJSTextArea.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <string>
#include <vector>

#include "RenderedScriptTest.h"
#include "render/QZTextArea.h"
#include "render/QZView.h"
#include "render/QZWidgetWindow.h"
#include "script/ZebJSWindow.h"

namespace {

// A view that keeps what a text area would and answers selections from its text.
class RecordingTextArea final : public QZView, public ZebTextAreaElementView {
public:
    explicit RecordingTextArea(ZebObject* owner) : QZView(owner, nullptr) {}

    QZString GetData() const override { return data; }
    void SetData(const QZString& text) override { data = text; }
    const QZString& GetFont() const override { return font; }
    void SetFont(const QZString& families) override {
        font = families;
        calls.push_back("font");
    }
    int GetFontSize() const override { return size; }
    void SetSize(int pixels) override {
        size = pixels;
        calls.push_back("size");
    }
    void SetLines(int value) override { lines = value; }
    void SetColumns(int value) override { columns = value; }
    bool GetScrollbar() const override { return scrollbar; }
    void SetScrollbar(bool on) override { scrollbar = on; }
    bool GetEditable() const override { return editable; }
    void SetEditable(bool on) override { editable = on; }
    void SetSecure(bool on) override { secure = on; }
    const QZColor& GetColor() const override { return color; }
    void SetColor(const QZColor& value) override { color = value; }
    const QZColor& GetBgColor() const override { return background; }
    void SetBgColor(const QZColor& value) override { background = value; }
    void RejectKeyPress() override { calls.push_back("reject"); }
    int Select(int start, int end) override {
        calls.push_back("select " + std::to_string(start) + " " + std::to_string(end));
        selection = data.Mid(start, end - start);
        return 0;
    }
    QZString GetSelection() const override { return selection; }
    int ReplaceSelection(const QZString& text) override {
        calls.push_back("replace " + text.ToStdString());
        return 0;
    }

    QZString data, font, selection;
    int size = 12, lines = -1, columns = -1;
    bool scrollbar = false, editable = true, secure = false;
    QZColor color, background;
    std::vector<std::string> calls;
};

class ZebJSTextAreaTest : public script_test::RenderedScriptTest {
protected:
    void SetUp() override {
        RenderedScriptTest::SetUp();
        m_factory.textAreaViews = [this](ZebObject& owner) {
            auto made = QZRef<RecordingTextArea>::Make(&owner);
            view = made.Get();
            return QZRef<ZebTextAreaElementView>(made.Get());
        };
        ASSERT_TRUE(Run("var ta = new TextArea();"));
        area = NativeOf<ZebJSTextArea>("ta");
        ASSERT_NE(area, nullptr);
        ASSERT_NE(view, nullptr);
    }
    ZebObjTextArea* area = nullptr;
    RecordingTextArea* view = nullptr;
};

TEST_F(ZebJSTextAreaTest, PropertiesGoToTheViewAndTheReadableOnesReadBackFromIt) {
    struct Row {
        const char* write;
        const char* read;
        const char* value;
    };
    const Row rows[] = {
        {"ta.data = 'one\\ntwo'", "ta.text", "one\ntwo"},
        {"ta.editable = 0", "ta.editable", "false"},
        {"ta.font = 'Liberation Mono'", "ta.font", "Liberation Mono"},
        {"ta.size = 14", "ta.size", "14"},
        {"ta.color = '#00ff00'", "ta.colour", "#00FF00"},
        {"ta.spellcheck = 0", "ta.spellcheck", "false"},
        {"ta.scrollbar = 2", "ta.scrollbar", "true"},
        // The element keeps no readable form of these: they read what was assigned.
        {"ta.lines = 3.7", "ta.lines", "3.7"},
        {"ta.columns = '12'", "ta.columns", "12"},
        {"ta.secure = 1", "ta.secure", "1"},
        {"ta.style = 'bold italic'", "ta.style", "bold italic"},
        {"ta.bgColor = '#102030'", "ta.bgColour", "#102030"},
        {"ta.bgOpacity = 99", "ta.bgOpacity", "99"},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Run(row.write)) << row.write;
        EXPECT_EQ(Eval(row.read), row.value) << row.write;
    }
    EXPECT_FALSE(view->editable);
    EXPECT_EQ(view->lines, 4);
    EXPECT_EQ(view->columns, 12);
    EXPECT_TRUE(view->secure);
    EXPECT_EQ(view->background.alpha, 99);
    EXPECT_EQ(area->GetStyleFlags(), ZebObjTextArea::kStyleBold | ZebObjTextArea::kStyleItalic);
    EXPECT_FALSE(area->GetSpellcheck());

    // The same font and size again change nothing; another font marks the element changed.
    view->calls.clear();
    area->SetChanged(false);
    ASSERT_TRUE(Run("ta.font = 'Liberation Mono'; ta.size = 14;"));
    EXPECT_TRUE(view->calls.empty());
    EXPECT_FALSE(area->IsChanged());
    ASSERT_TRUE(Run("ta.font = 'Liberation Sans';"));
    EXPECT_TRUE(area->IsChanged());
}

TEST_F(ZebJSTextAreaTest, SelectionMethodsTakeTheirArgumentsByCount) {
    ASSERT_TRUE(Run("ta.data = 'abcdef';"));
    EXPECT_EQ(Eval("ta.select(1, 4)"), "bcd");
    EXPECT_EQ(Eval("ta.select()"), "bcd");  // any other count just reads the selection
    EXPECT_EQ(Eval("ta.select(0, 2, 3)"), "bcd");
    EXPECT_EQ(Eval("ta.select('2', 2.6)"), "c");
    ASSERT_TRUE(
        Run("ta.replaceSelection('X'); ta.replaceSelection(); ta.replaceSelection('a', 'b');"
            "ta.rejectKeyPress(); ta.focus();"));
    EXPECT_EQ(view->calls, (std::vector<std::string>{"select 1 4", "select 2 3", "replace X", "reject"}));
    EXPECT_EQ(Eval("[ta.replaceSelection('Y'), ta.rejectKeyPress(), ta.focus()].join()"), ",,");
}

TEST_F(ZebJSTextAreaTest, AnUndeclaredPropertyIsALoggedLineThatStopsTheScript) {
    EXPECT_FALSE(Run("ta.tracking = 'rect'; var after = 1;"));  // text areas have no tracking
    EXPECT_EQ(log.Of("error"), std::vector<std::string>{"'tracking' is not a TextArea object attribute\n"});
    EXPECT_EQ(Eval("typeof after"), "undefined");
    EXPECT_EQ(Eval("try { new TextArea({}); } catch (e) { e.message }"),
              "TextArea constructor: Invalid parameter type (Object instead of Window)");
}

}  // namespace

// The same class on the engine's own text area, in a widget window that gets real keys.
class ZebJSRealTextAreaTest : public script_test::RenderedScriptTest {};

TEST_F(ZebJSRealTextAreaTest, ScriptsEditSelectAndRejectKeysOfARealTextArea) {
    ASSERT_TRUE(
        Run("var w = new Window(); var ta = new TextArea(w); ta.width = 200; ta.height = 60;"
            "ta.data = 'one\\ntwo'; ta.focus();"
            "ta.onKeyPress = function () { if (system.event.key === 'x') ta.rejectKeyPress(); };"));
    ZebObjTextArea* area = NativeOf<ZebJSTextArea>("ta");
    auto* view = dynamic_cast<QZTextArea*>(area->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Eval("escape(ta.data)"), "one%0Dtwo");  // paragraphs as widgets read them
    EXPECT_TRUE(view->HasKeyFocus());
    EXPECT_EQ(Eval("ta.select(0, 3)"), "one");
    ASSERT_TRUE(Run("ta.replaceSelection('ONE');"));
    EXPECT_EQ(Eval("escape(ta.data)"), "ONE%0Dtwo");

    QZWidgetWindow* window = QZWidgetWindow::Of(NativeOf<ZebJSWindow>("w"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run("ta.select(3, 3);"));
    for (const char* typed : {"x", "y"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X + (typed[0] - 'x'), Qt::NoModifier, QString(typed));
        QCoreApplication::sendEvent(window->GetSurface(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X + (typed[0] - 'x'), Qt::NoModifier, QString(typed));
        QCoreApplication::sendEvent(window->GetSurface(), &release);
    }
    EXPECT_EQ(Eval("escape(ta.data)"), "ONEy%0Dtwo");  // the x was turned away by the handler
    ASSERT_TRUE(Run("ta.editable = false; ta.secure = true; ta.scrollbar = false; ta.lines = 2;"));
    EXPECT_FALSE(view->GetEditable());
    EXPECT_TRUE(view->IsSecure());
    EXPECT_EQ(view->GetLines(), 2);
    EXPECT_EQ(Eval("[ta.editable, ta.scrollbar, ta.secure].join()"), "false,false,true");
}

TEST_F(ZebJSRealTextAreaTest, AViewThatOutlivesItsElementNoLongerRefersToIt) {
    // The key-press handler drops the last reference to the area, whose element goes once that run
    // is over, while the window still holds the view to deliver the rest of the key (and here the
    // test holds it longer still).
    ASSERT_TRUE(
        Run("var downs = 0; var w = new Window(); var ta = new TextArea(w); ta.width = 200; ta.height = 60;"
            "ta.focus(); ta.onKeyPress = 'ta = null;'; ta.onKeyDown = 'downs++;';"));
    auto* view = dynamic_cast<QZTextArea*>(NativeOf<ZebJSTextArea>("ta")->GetView());
    ASSERT_NE(view, nullptr);
    const QZRef<QZView> kept(view);
    QZWidgetWindow* window = QZWidgetWindow::Of(NativeOf<ZebJSWindow>("w"));
    ASSERT_NE(window, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString("x"));
    QCoreApplication::sendEvent(window->GetSurface(), &press);
    EXPECT_EQ(Eval("ta"), "null");
    EXPECT_EQ(view->GetOwner(), nullptr);
    EXPECT_EQ(view->GetWindow(), nullptr);
    EXPECT_EQ(Eval("downs"), "0");
}
