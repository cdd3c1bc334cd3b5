#pragma once
// QZText: one line of text, the view of a text element and of the texts the engine draws itself
// (the about box's version line, the toolbar's button labels). The text is measured once per change
// of content or font, placed by its baseline, and drawn with the view's opacity as its alpha, an
// optional background, an optional drop shadow, an optional ellipsis at the end, and an optional
// marquee driven by its window's animation scheduler. Draw takes any painter, so texts that belong
// to no window draw the same way.
//
// Measuring shapes the text once (any script, either direction, with the fallback fonts Qt picks for
// characters the family lacks) and keeps the glyph runs, so a redraw only paints glyphs: it neither
// shapes nor asks the font database again.
//
// A text element's view is what the widget core sees as its ZebTextElementView.
//
// Ownership and thread as for every view: reference counted, user-interface thread only. The
// marquee animation exists while the view has a window and the text scrolls; slides run on the
// calling thread and render the window after every step.
#include <QGlyphRun>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <memory>
#include <vector>

#include "core/QZColor.h"
#include "core/QZRef.h"
#include "core/QZString.h"
#include "core/QZTextShadow.h"
#include "core/ZebTextElementView.h"
#include "render/QZView.h"
#include "render/ZebScrollingText.h"
#include "render/ZebTextScrollAnimation.h"

class QPainter;
struct ZebFont;

class QZText : public QZView, public ZebTextElementView, private ZebScrollingText {
public:
    static constexpr int kStyleRegular = 0;
    static constexpr int kStyleBold = 1;
    static constexpr int kStyleItalic = 2;
    static constexpr int kTruncateNone = 0;
    static constexpr int kTruncateEnd = 1;
    enum Scrolling : int {
        kScrollOff = 0,
        kScrollRight = 1,
        kScrollLeft = 2,
        kScrollAutoRight = 3,
        kScrollAutoLeft = 4,
    };
    // Direction bits of Slide.
    static constexpr int kSlideUp = 0x1;
    static constexpr int kSlideDown = 0x2;
    static constexpr int kSlideLeft = 0x4;
    static constexpr int kSlideRight = 0x10;
    static constexpr int kSlideReset = 0x20;
    static constexpr int kSlideTenthMs = 100;
    static constexpr int kDefaultSize = 12;
    static constexpr const char* kDefaultFont = "Arial";

    QZText(ZebObject* owner, QZWindow* window);

    // Setters do nothing when the value is unchanged.
    // A family list; " Bold" and " Italic" in it are cut out and set the style (which stays as it was
    // when the name has neither).
    void SetFont(const QZString& name) override;
    void SetSize(int pixels) override;
    // A style word: containing "italic" gives italic, containing "bold" adds bold (without case).
    void SetStyle(const QZString& text) override;
    // Line breaks become blanks: the text is always one line.
    void SetData(const QZString& text) override;
    void SetColor(const QZColor& color) override;
    void SetShadow(const QZTextShadow& shadow);
    void SetClearType(bool clearType);
    void SetTruncation(int mode) override;
    // Marks for display only when the old or the new colour shows (alpha above 0).
    void SetBgColor(const QZColor& color) override;
    void SetScrolling(int mode) override;
    void SetContentOffset(int x, int y);
    // Slides the text inside its rectangle by percent of its size (direction bits above), over
    // tenths of a second (a tenth for 0), on the calling thread; reset puts it back at once.
    void Slide(int directions, int percent, int tenths);

    const QZString& GetData() const override { return m_text; }
    // The family list as set; once measured, the family actually used.
    const QZString& GetFont() const override { return m_family; }
    // The font size in pixels (GetSize is the view's size).
    int GetFontSize() const override { return m_size; }
    int GetStyle() const override { return m_style; }
    const QZColor& GetColor() const override { return m_color; }
    const QZColor& GetBgColor() const override { return m_bgColor; }
    const QZTextShadow& GetShadow() const { return m_shadow; }
    bool GetClearType() const { return m_clearType; }
    int GetTruncation() const override { return m_truncation; }
    int GetScrolling() const override { return m_scrolling; }
    QPoint GetContentOffset() const { return m_contentOffset; }
    QPoint GetScrollOffset() const { return m_scrollOffset; }
    QPoint GetScrollStep() const { return m_scrollStep; }
    // The measure (measured first when needed).
    float GetMeasuredWidth();
    float GetMeasuredHeight();
    float GetAscent();
    int GetGap();
    // The shaped text (measured first when needed).
    const std::vector<QGlyphRun>& GetGlyphRuns();
    // The layout's results (laid out first when needed).
    QPointF GetTextOrigin();
    QRect GetTextRect();
    // The marquee animation while there is one (it belongs to the window's scheduler).
    const ZebTextScrollAnimation* GetScrollAnimation() const { return m_scroll.Get(); }

    QSize GetIntrinsicSize() override;
    void UpdateLayout() override;
    bool WantsMouseEvents() const override;
    bool HitTest(int x, int y) override;
    void OnWindowChanged(QZWindow* previous) override;
    void Draw(QPainter& painter) override;

protected:
    ~QZText() override;

private:
    // One shaped line: glyph runs placed with the line box's top-left at (0, 0).
    struct Shaped {
        std::vector<QGlyphRun> runs;
        float width = 0;
    };

    bool AdvanceScroll() override;
    void InvalidateMeasure();
    void Measure();
    void CreateFont();
    Shaped Shape(const QString& text) const;
    // The text elided to a width, shaped (kept until the text, the font or the width changes).
    const Shaped& Elided(int width);
    // Resets the marquee and starts or stops its animation; redraw shows a text that moved back.
    void UpdateScrolling(bool redraw);
    void StartScrollAnimation();
    void StopScrollAnimation();
    // The text rectangle, cut to where it overlaps itself moved by the content offset.
    QRect VisibleRect() const;
    void DrawShaped(QPainter& painter, const Shaped& shaped, QPointF at, const QColor& color,
                    const QColor* shadowColor) const;

    QZString m_text;
    QZString m_family{kDefaultFont};
    int m_size = kDefaultSize;
    std::shared_ptr<const ZebFont> m_font;
    float m_ascent = 0;
    int m_style = kStyleRegular;
    QZColor m_color{255, 0, 0, 0};
    float m_originX = 0;
    float m_originY = 0;
    float m_measuredWidth = 0;
    float m_measuredHeight = 0;
    bool m_measured = false;
    QRect m_textRect;
    QPoint m_contentOffset;
    QZColor m_bgColor{0, 255, 255, 255};
    bool m_clearType = false;
    QZTextShadow m_shadow;
    int m_truncation = kTruncateNone;
    int m_scrolling = kScrollOff;
    QPoint m_scrollStep;
    QPoint m_scrollOffset;
    QZRef<ZebTextScrollAnimation> m_scroll;
    int m_gap = 0;
    Shaped m_shaped;
    Shaped m_elided;
    int m_elidedWidth = -1;
};
