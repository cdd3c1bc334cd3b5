/*
 * Stands in for the real views, windows and animations, so that tests can read back what elements
 * pass on without anything being drawn. Creating a FakeFactory registers it; elements then receive
 * fakes from it, and the test reaches the same objects through the factory's raw pointers and its
 * log. Views and animations count references from one, and that first reference passes to the
 * QZRef the factory returns, while a window deletes itself in Dispose. The raw pointers own
 * nothing and are valid only while an element holds the object. The factory must outlive its
 * windows, because they write into its log.
 */
#pragma once
// Fakes for the view and window elements: views and a widget window that keep what the elements
// forward and note the calls that matter, and a factory that makes them (installed for its
// lifetime). The views hold plain values; the widget window notes its calls as words.
#include <optional>
#include <string>
#include <vector>

#include "core/ZebElementFactory.h"
#include "core/ZebObjWindow.h"
#include "core/ZebObject.h"

namespace element_fakes {

// The common part of every fake view: the values a view keeps, in the view's own codes.
class FakeView : public virtual ZebElementView {
public:
    // A plain int without locking, so a view's holders must all stay on one thread.
    void AddRef() override { ++refs; }
    // The count starts at 1: one further holder makes it 2, and the second Release reaches 0 and
    // deletes the view. The destructor is virtual, so the derived fake goes as a whole; nothing
    // may touch the view afterwards.
    void Release() override {
        if (--refs == 0) delete this;
    }
    const QZString& GetTooltip() const override { return tooltip; }
    void SetTooltip(const QZString& text) override { tooltip = text; }
    int GetHOffset() const override { return x; }
    int GetVOffset() const override { return y; }
    void SetPosition(int newX, int newY) override {
        x = newX;
        y = newY;
    }
    // Gives the last value set, or -1 before that; nothing is measured from the content as a
    // substitute.
    int GetWidth() override { return width; }
    void SetWidth(int value) override { width = value; }
    int GetHeight() override { return height; }
    void SetHeight(int value) override { height = value; }
    int GetOpacity() const override { return opacity; }
    void SetOpacity(int value) override { opacity = value; }
    int GetZOrder() const override { return zOrder; }
    void SetZOrder(int value) override { zOrder = value; }
    int GetHAlign() const override { return hAlign; }
    void SetHAlign(int value) override { hAlign = value; }
    int GetVAlign() const override { return vAlign; }
    void SetVAlign(int value) override { vAlign = value; }
    bool IsVisible() const override { return visible; }
    void SetVisible(bool value) override { visible = value; }
    int GetTracking() const override { return tracking; }
    void SetTracking(int value) override { tracking = value; }
    // Nothing to forget: the fake never stores its owner, which only the factory's list records.
    void ForgetOwner() override {}

    // The fields are public so that a test can read what an element forwarded, or plant a value
    // for the element to fetch.
    int refs = 1;
    QZString tooltip;
    // The -1 values stand until a setter is called, which lets a test tell a forwarded 0 from no
    // call at all.
    int x = -1, y = -1, width = -1, height = -1, opacity = 255, zOrder = -1;
    int hAlign = 0, vAlign = 0, tracking = 2;
    bool visible = true;

protected:
    // Protected, so outside code cannot delete a view through a FakeView pointer and has to go
    // through Release.
    ~FakeView() override = default;
};

// FakeView derives virtually from ZebElementView, so both bases here share one such part and
// FakeView's methods also answer calls made through the text interface. The image and text area
// fakes are built the same way.
class FakeTextView final : public FakeView, public ZebTextElementView {
public:
    const QZString& GetData() const override { return data; }
    void SetData(const QZString& text) override { data = text; }
    const QZString& GetFont() const override { return font; }
    void SetFont(const QZString& families) override { font = families; }
    int GetFontSize() const override { return size; }
    void SetSize(int pixels) override { size = pixels; }
    int GetStyle() const override { return style; }
    // Keeps the text without parsing it, so GetStyle goes on returning the separate number, 0
    // unless a test sets it.
    void SetStyle(const QZString& text) override { styleText = text.ToStdString(); }
    const QZColor& GetColor() const override { return color; }
    void SetColor(const QZColor& value) override { color = value; }
    const QZColor& GetBgColor() const override { return bgColor; }
    void SetBgColor(const QZColor& value) override { bgColor = value; }
    int GetScrolling() const override { return scrolling; }
    void SetScrolling(int mode) override { scrolling = mode; }
    int GetTruncation() const override { return truncation; }
    void SetTruncation(int mode) override { truncation = mode; }

    QZString data, font;
    int size = 12, style = 0, scrolling = 0, truncation = 0;
    std::string styleText;
    QZColor color{255, 0, 0, 0};
    QZColor bgColor{0, 255, 255, 255};
};

class FakeImageView final : public FakeView, public ZebImageElementView {
public:
    const QZString& GetSrc() const override { return src; }
    void SetSrc(const QZString& source) override { src = source; }
    // A fixed 40 by 20 whatever the source is, since no image is loaded. The sides differ, so an
    // element that swaps width and height is caught.
    int GetSourceWidth() override { return 40; }
    int GetSourceHeight() override { return 20; }
    float GetRotation() const override { return rotation; }
    void SetRotation(float degrees) override { rotation = degrees; }
    int GetRegistrationX() const override { return regX; }
    int GetRegistrationY() const override { return regY; }
    void SetRegistrationPoint(int newX, int newY) override {
        regX = newX;
        regY = newY;
    }
    bool GetUseFileIcon() const override { return fileIcon; }
    void SetUseFileIcon(bool value) override { fileIcon = value; }
    int GetFillMode() const override { return fillMode; }
    void SetFillMode(int value) override { fillMode = value; }
    int GetTileOrigin() const override { return tileOrigin; }
    void SetTileOrigin(int value) override { tileOrigin = value; }
    const QZEdgeRect& GetClipRect() const override { return clip; }
    void SetClipRect(const QZEdgeRect& value) override { clip = value; }
    // Writes to out only when a tint is set; otherwise it returns false and leaves the caller's
    // value as it was. GetColorize follows the same rule.
    bool GetHSLTinting(QZHSL& out) const override {
        if (tint) out = *tint;
        return tint.has_value();
    }
    // An empty optional takes the tint away again, after which GetHSLTinting returns false.
    void SetHSLTinting(const std::optional<QZHSL>& value) override { tint = value; }
    QZHSL GetHSLAdjustment() const override { return adjustment; }
    // The three numbers are kept as given, without clamping, so a test sees exactly what the
    // element passed.
    void SetHSLAdjustment(int h, int s, int l) override { adjustment = QZHSL{h, s, l}; }
    bool GetColorize(QZColor& out) const override {
        if (colorize) out = *colorize;
        return colorize.has_value();
    }
    void SetColorize(const std::optional<QZColor>& value) override { colorize = value; }

    QZString src;
    float rotation = 0;
    int regX = -1, regY = -1, fillMode = 0, tileOrigin = 0;
    bool fileIcon = false;
    QZEdgeRect clip{-1, -1, -1, -1};
    std::optional<QZHSL> tint;
    QZHSL adjustment;
    std::optional<QZColor> colorize;
};

class FakeTextAreaView final : public FakeView, public ZebTextAreaElementView {
public:
    QZString GetData() const override { return data; }
    void SetData(const QZString& text) override { data = text; }
    const QZString& GetFont() const override { return font; }
    void SetFont(const QZString& families) override { font = families; }
    int GetFontSize() const override { return size; }
    void SetSize(int pixels) override { size = pixels; }
    // The fake has no getter for lines, columns or the secure flag; tests read those fields
    // directly.
    void SetLines(int value) override { lines = value; }
    void SetColumns(int value) override { columns = value; }
    bool GetScrollbar() const override { return scrollbar; }
    void SetScrollbar(bool value) override { scrollbar = value; }
    bool GetEditable() const override { return editable; }
    void SetEditable(bool value) override { editable = value; }
    void SetSecure(bool value) override { secure = value; }
    const QZColor& GetColor() const override { return color; }
    void SetColor(const QZColor& value) override { color = value; }
    const QZColor& GetBgColor() const override { return bgColor; }
    void SetBgColor(const QZColor& value) override { bgColor = value; }
    // The flag stays set, so a test that expects a second rejection has to clear it first.
    void RejectKeyPress() override { rejected = true; }
    // Neither end is checked against the length of the text: Select(1, 4) stores {1, 4} and
    // returns 4 even when the data is empty.
    int Select(int start, int end) override {
        selection = {start, end};
        return end;
    }
    // Always the same text, whatever Select was given, so a test can recognize it when it comes
    // back through the element.
    QZString GetSelection() const override { return QZString("sel"); }
    // Records the new text and returns 1, but leaves data as it was; a test looks in replaced for
    // the result.
    int ReplaceSelection(const QZString& text) override {
        replaced = text.ToStdString();
        return 1;
    }

    QZString data, font{"Arial"};
    int size = 12, lines = -1, columns = -1;
    bool scrollbar = true, editable = true, secure = false, rejected = false;
    QZColor color{255, 0, 0, 0};
    QZColor bgColor{0, 255, 255, 255};
    std::pair<int, int> selection{0, 0};
    std::string replaced;
};

// A widget window that keeps its values and notes its calls ("attach a", "show", ...).
class FakeWidgetWindow final : public ZebElementWindow {
public:
    explicit FakeWidgetWindow(std::vector<std::string>& log) : m_log(log) {}

    // The note goes in before the delete, since m_log is a member and cannot be used once the
    // window is gone.
    void Dispose() override {
        m_log.push_back("dispose");
        delete this;
    }
    QZEdgeRect GetWindowFrame() const override { return frame; }
    // Position and size calls are only noted: SetX(5) adds "x 5", and GetWindowFrame still returns
    // the frame the test put there.
    void SetX(int value) override { m_log.push_back("x " + std::to_string(value)); }
    void SetY(int value) override { m_log.push_back("y " + std::to_string(value)); }
    void SetWidth(int value) override { m_log.push_back("width " + std::to_string(value)); }
    void SetHeight(int value) override { m_log.push_back("height " + std::to_string(value)); }
    int GetWindowOpacity() const override { return opacity; }
    // Opacity and level are stored without a note, so they do not turn up between the logged
    // calls.
    void SetWindowOpacity(int value) override { opacity = value; }
    int GetLevel() const override { return level; }
    // A 0 is turned into 2, the level a window starts with; other values are kept, so 3 stays 3.
    void SetLevel(int value) override { level = value == 0 ? 2 : value; }
    void SetLocked(bool value) override { m_log.push_back(value ? "locked" : "unlocked"); }
    void RestorePosition() override { m_log.push_back("restore"); }
    void ShowAnimated(bool show) override { m_log.push_back(show ? "show" : "hide"); }
    void SetWindowName(const QZString& name) override { m_log.push_back("name " + name.ToStdString()); }
    void MarkMainWidgetWindow() override { m_log.push_back("main"); }
    // The view's tooltip serves as its name at the moment of the call, so it has to be set before
    // attaching; with an empty tooltip the note is just "attach ".
    void AttachView(ZebElementView& view) override { m_log.push_back("attach " + Name(view)); }
    void DetachView(ZebElementView& view) override { m_log.push_back("detach " + Name(view)); }
    // Null is valid here and means that no view has the focus; it is noted as "focus none".
    void SetKeyFocus(ZebElementView* view) override {
        m_log.push_back("focus " + (view ? Name(*view) : std::string("none")));
    }

    QZEdgeRect frame{-1, -1, 100, 100};
    int opacity = 255;
    int level = 2;

private:
    ~FakeWidgetWindow() override = default;
    static std::string Name(ZebElementView& view) { return view.GetTooltip().ToStdString(); }
    std::vector<std::string>& m_log;
};

// What a made animation was asked to do.
class FakeAnimation final : public ZebElementAnimation {
public:
    // Keeps the arguments in the order of the factory call, four for a fade and six for a move, so
    // the length tells the two apart. Nothing runs over time.
    explicit FakeAnimation(std::vector<int> args) : arguments(std::move(args)) {}
    void AddRef() override { ++refs; }
    void Release() override {
        if (--refs == 0) delete this;
    }
    std::vector<int> arguments;
    int refs = 1;

private:
    ~FakeAnimation() override = default;
};

// Makes the fakes; the last view of each kind and the windows' shared log stay reachable. Views are
// named through their tooltip so that the window's log can say which one it saw.
class FakeFactory final : public ZebElementFactory {
public:
    FakeFactory() { ZebSetElementFactory(this); }
    // Sets null, not the factory that was installed before, so two of these should not overlap:
    // the end of either leaves none installed.
    ~FakeFactory() override { ZebSetElementFactory(nullptr); }

    QZRef<ZebImageElementView> CreateImageView(ZebObject& owner) override {
        owners.push_back(&owner);
        image = new FakeImageView;
        // Adopt takes over the reference the view was born with. An extra AddRef would leave the
        // count at 1 after the last holder let go, and the view would never be deleted.
        return QZRef<ZebImageElementView>::Adopt(image);
    }
    QZRef<ZebTextElementView> CreateTextView(ZebObject& owner) override {
        owners.push_back(&owner);
        text = new FakeTextView;
        return QZRef<ZebTextElementView>::Adopt(text);
    }
    QZRef<ZebTextAreaElementView> CreateTextAreaView(ZebObject& owner) override {
        owners.push_back(&owner);
        textArea = new FakeTextAreaView;
        return QZRef<ZebTextAreaElementView>::Adopt(textArea);
    }
    // Hands the window a reference to the shared log, so the calls of several windows appear there
    // in the order they were made.
    ZebElementWindowPtr CreateWidgetWindow(ZebObjWindow& element) override {
        owners.push_back(&element);
        window = new FakeWidgetWindow(log);
        return ZebElementWindowPtr(window);
    }
    // The owner is not recorded for animations, so owners lists the makers of views and windows
    // only.
    QZRef<ZebElementAnimation> CreateFade(ZebObject&, int from, int to, int duration, int easing) override {
        return QZRef<ZebElementAnimation>::Adopt(new FakeAnimation({from, to, duration, easing}));
    }
    QZRef<ZebElementAnimation> CreateMove(ZebObject&, int x0, int y0, int x1, int y1, int duration,
                                          int easing) override {
        return QZRef<ZebElementAnimation>::Adopt(new FakeAnimation({x0, y0, x1, y1, duration, easing}));
    }

    // In order of creation, views and windows mixed. The pointers own nothing, so one may be
    // followed only while its element lives.
    std::vector<ZebObject*> owners;
    FakeImageView* image = nullptr;
    FakeTextView* text = nullptr;
    FakeTextAreaView* textArea = nullptr;
    FakeWidgetWindow* window = nullptr;
    // Windows still write here while being disposed, so the elements holding them must be gone
    // before the factory is destroyed.
    std::vector<std::string> log;
};

}  // namespace element_fakes
