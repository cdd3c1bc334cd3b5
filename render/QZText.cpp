/*
 * Turns one string into placed glyph runs and paints them. Setters that can change the width or
 * height go through InvalidateMeasure; those that change only the look just ask for a redraw.
 * Measure resolves the font and then shapes, UpdateLayout places the measured text and resets the
 * marquee when something moved, and Draw works from these stored results after GetFrame has
 * brought them up to date. Two offsets shift the text without a new layout: Slide drives the
 * content offset, which also narrows the visible rectangle, and the marquee drives the scroll
 * offset, which does not.
 */
#include "render/QZText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

#include "render/QZTextPlacement.h"
#include "render/QZWindow.h"
#include "render/SlideAnimation.h"
#include "render/ZebFontCache.h"
#include "render/ZebFontFamily.h"
#include "render/ZebQtString.h"

namespace {

const QZString& MouseDownEvent() {
    static const QZString name("onMouseDown");
    return name;
}

const QZString& MouseUpEvent() {
    static const QZString name("onMouseUp");
    return name;
}

// The line box is laid out this wide; lines never wrap, so it only has to hold the longest text.
constexpr qreal kLineWidth = 1.0e6;

bool SameText(const QZString& a, const QZString& b) { return a.ToStringView() == b.ToStringView(); }

QColor ToQColor(const QZColor& color, int alpha) { return QColor(color.red, color.green, color.blue, alpha); }

void RenderWindowOf(QZText& text) {
    if (QZWindow* window = text.GetWindow()) window->RenderIfDirty();
}

void ApplyContentOffset(QZText& text, int x, int y) { text.SetContentOffset(x, y); }

// Removes the bytes of the first occurrence of part; true when there was one.
bool CutOut(QZString& name, const char* part) {
    const QZString piece(part);
    const int at = name.Find(piece);
    if (at < 0) return false;
    name.Delete(at, piece.GetLength());
    return true;
}

}  // namespace

QZText::QZText(ZebObject* owner, QZWindow* window) : QZView(owner, window) {}

// The animation holds a reference to this text, so it is switched off before the text goes.
QZText::~QZText() { StopScrollAnimation(); }

// --- Setters ---

void QZText::InvalidateMeasure() {
    // Only clears the flag; the work waits for the next Measure, so several setters in a row cost
    // one shaping.
    m_measured = false;
    MarkSizeChanged();
    SetNeedsDisplay(true);
}

void QZText::SetFont(const QZString& name) {
    QZString family = name;
    const bool bold = CutOut(family, " Bold");
    const bool italic = CutOut(family, " Italic");
    int style = m_style;
    // Words in the name replace the whole style: with italic (2) set, "Arial Bold" gives 1, not 3,
    // while plain "Arial" keeps the 2.
    if (bold || italic) style = (bold ? kStyleBold : 0) | (italic ? kStyleItalic : 0);
    if (SameText(family, m_family) && style == m_style) return;
    m_family = family;
    m_style = style;
    InvalidateMeasure();
}

void QZText::SetSize(int pixels) {
    if (pixels == m_size) return;
    m_size = pixels;
    InvalidateMeasure();
}

void QZText::SetStyle(const QZString& text) {
    QZString lower = text;
    lower.MakeLower();
    int style = lower.Contains("italic") ? kStyleItalic : kStyleRegular;
    if (lower.Contains("bold")) style |= kStyleBold;
    if (style == m_style) return;
    m_style = style;
    InvalidateMeasure();
}

void QZText::SetData(const QZString& text) {
    // Compared byte for byte: texts that only sort alike (a different width or an ignorable
    // character) are still different texts to show.
    if (SameText(text, m_text)) return;
    m_text = text;
    m_text.Replace(U'\n', U' ');
    InvalidateMeasure();
}

void QZText::SetColor(const QZColor& color) {
    if (color == m_color) return;
    m_color = color;
    SetNeedsDisplay(true);
}

void QZText::SetShadow(const QZTextShadow& shadow) {
    if (shadow == m_shadow) return;
    m_shadow = shadow;
    SetNeedsDisplay(true);
}

void QZText::SetClearType(bool clearType) {
    if (clearType == m_clearType) return;
    m_clearType = clearType;
    // Grid fitting changes the outlines and the advances, so the text is measured again with them.
    InvalidateMeasure();
}

void QZText::SetTruncation(int mode) {
    if (mode == m_truncation) return;
    m_truncation = mode;
    SetNeedsDisplay(true);
}

void QZText::SetBgColor(const QZColor& color) {
    if (color == m_bgColor) return;
    const bool showed = m_bgColor.alpha > 0;
    m_bgColor = color;
    if (showed || m_bgColor.alpha > 0) SetNeedsDisplay(true);
}

void QZText::SetScrolling(int mode) {
    if (mode == m_scrolling) return;
    m_scrolling = mode;
    UpdateScrolling(true);
}

void QZText::SetContentOffset(int x, int y) {
    m_contentOffset = QPoint(x, y);
    SetNeedsDisplay(true);
}

// --- Measure and layout ---

void QZText::CreateFont() {
    // The family is overwritten with the resolved name, so from here on GetFont and the comparison
    // in SetFont see that name. Without a font the ascent is 0 and Shape returns no runs.
    const ZebFontFamily family = ZebFontFamilyFromList(m_family);
    m_family = family.name;
    m_font = ZebFontCache::Shared().Get(family.drawFamily, m_size, m_style, m_clearType);
    m_ascent = m_font ? static_cast<float>(m_font->ascent) : 0.0f;
}

QZText::Shaped QZText::Shape(const QString& text) const {
    Shaped shaped;
    if (!m_font || text.isEmpty()) return shaped;
    QTextLayout layout(text, m_font->font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // The paragraph runs left to right; right-to-left runs inside it are still reordered.
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    // The baseline lands at the family's ascent below the top: with a family ascent of 12 and a
    // line ascent of 15 the line moves to y = -3, and -3 + 15 = 12.
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(kLineWidth);
        // A fallback font with a taller ascent must not move the baseline away from the family's.
        line.setPosition(QPointF(0, m_font->ascent - line.ascent()));
    }
    layout.endLayout();
    if (!line.isValid()) return shaped;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    shaped.runs.assign(runs.begin(), runs.end());
    shaped.width = static_cast<float>(line.naturalTextWidth());
    return shaped;
}

void QZText::Measure() {
    if (m_measured) return;
    CreateFont();
    m_measuredWidth = 0;
    m_measuredHeight = 0;
    m_gap = m_font ? m_font->gap : 0;
    // An ellipsis shaped for the old text or font is dropped; width -1 makes Elided shape again at
    // its next call.
    m_elided = Shaped();
    m_elidedWidth = -1;
    const QString text = ZebToQString(m_text);
    m_shaped = Shape(text);
    if (m_font && !text.isEmpty()) {
        // Typographic measuring leaves trailing blanks out of the width.
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1).isSpace()) --end;
        // A text "abc" with two blanks behind it is shaped again without them for its width, while
        // m_shaped keeps all five characters. A text of blanks alone gets width 0 but still the
        // height of a line.
        m_measuredWidth = end == text.size() ? m_shaped.width : Shape(text.left(end)).width;
        m_measuredHeight = static_cast<float>(m_font->lineSpacing);
    }
    m_measured = true;
}

float QZText::GetMeasuredWidth() {
    Measure();
    return m_measuredWidth;
}

float QZText::GetMeasuredHeight() {
    Measure();
    return m_measuredHeight;
}

float QZText::GetAscent() {
    Measure();
    return m_ascent;
}

const std::vector<QGlyphRun>& QZText::GetGlyphRuns() {
    Measure();
    return m_shaped.runs;
}

int QZText::GetGap() {
    Measure();
    return m_gap;
}

QSize QZText::GetIntrinsicSize() {
    Measure();
    return QSize(static_cast<int>(std::ceil(m_measuredWidth)), static_cast<int>(std::ceil(m_measuredHeight)));
}

void QZText::UpdateLayout() {
    Measure();
    const bool inputsChanged = IsLayoutDirty();
    const QPoint position = GetPosition();
    const QSize size = GetCachedSize();
    QZTextPlacementInput input;
    input.x = position.x();
    input.y = position.y();
    input.width = size.width();
    input.height = size.height();
    input.hAlign = GetHAlign();
    input.measuredWidth = m_measuredWidth;
    input.ascent = m_ascent;
    if (QZWindow* window = GetWindow()) input.windowWidth = window->GetWindowRect().width();
    const QZTextPlacement placed = ZebPlaceText(input);
    // Compared before m_textRect is overwritten below; afterwards the two would be equal and a
    // moved text would not reset its marquee.
    const bool moved = placed.rect != m_textRect;
    m_originX = placed.originX;
    m_originY = placed.originY;
    m_textRect = placed.rect;
    SetLayoutFrame(placed.rect);
    // Every render lays the texts out again; only a change of what the layout depends on restarts
    // the marquee, or it would never get past its first step.
    if (inputsChanged || moved) UpdateScrolling(false);
}

QPointF QZText::GetTextOrigin() {
    // Called for its effect: it brings the layout up to date, which fills the origin.
    GetFrame();
    return QPointF(m_originX, m_originY);
}

QRect QZText::GetTextRect() {
    GetFrame();
    return m_textRect;
}

// --- Marquee ---

void QZText::UpdateScrolling(bool redraw) {
    // Starts from rest in every mode. The two plain modes step by a pixel whatever the width; the
    // auto modes step only when the text is wider than its rectangle, for example 120 in 100. A
    // running animation is kept and goes on with the new step.
    const QPoint before = m_scrollOffset;
    m_scrollOffset = QPoint();
    m_scrollStep = QPoint();
    const bool wider = m_measuredWidth > static_cast<float>(m_textRect.width());
    switch (m_scrolling) {
        case kScrollRight:
            m_scrollStep.setX(1);
            break;
        case kScrollLeft:
            m_scrollStep.setX(-1);
            break;
        case kScrollAutoRight:
            if (wider) m_scrollStep.setX(1);
            break;
        case kScrollAutoLeft:
            if (wider) m_scrollStep.setX(-1);
            break;
        default:
            break;
    }
    if (m_scrollStep.isNull()) {
        StopScrollAnimation();
    } else if (GetWindow() != nullptr && !m_scroll) {
        StartScrollAnimation();
    }
    // A text that stops scrolling goes back to its place on screen too.
    if (redraw && before != m_scrollOffset) SetNeedsDisplay(true);
}

void QZText::StartScrollAnimation() {
    // Needs a window and an empty m_scroll; both callers check this. The conversion to the private
    // base is made here, inside the class, since Make has no access to it.
    ZebScrollingText& text = *this;
    m_scroll = QZRef<ZebTextScrollAnimation>::Make(text);
    GetWindow()->AddAnimation(m_scroll.Get());
}

void QZText::StopScrollAnimation() {
    if (!m_scroll) return;
    m_scroll->SetActive(false);
    m_scroll.Reset();
}

bool QZText::AdvanceScroll() {
    // The plain modes run the text out of the rectangle and bring it in at the far side: scrolling
    // right through 100 pixels, a text 60 wide has its offset go from 101 to -60.
    m_scrollOffset += m_scrollStep;
    bool started = true;
    int& x = m_scrollOffset.rx();
    const int rectWidth = m_textRect.width();
    switch (m_scrolling) {
        case kScrollRight:
            if (x > rectWidth) x = -static_cast<int>(m_measuredWidth);
            break;
        case kScrollLeft:
            if (static_cast<float>(x) < -m_measuredWidth) x = rectWidth;
            break;
        case kScrollAutoRight:
            // With a width of 200 and a gap of 10, the second copy from Draw stands exactly at the
            // start at offset 210, so the return to 0 after it shows no jump. False tells the
            // caller that a round has ended. Scrolling left mirrors this.
            if (static_cast<float>(x) > m_measuredWidth + static_cast<float>(m_gap)) {
                x = 0;
                started = false;
            }
            break;
        case kScrollAutoLeft:
            if (static_cast<float>(x) < -(m_measuredWidth + static_cast<float>(m_gap))) {
                x = 0;
                started = false;
            }
            break;
        default:
            break;
    }
    if (QZWindow* window = GetWindow()) window->Invalidate();
    return started;
}

void QZText::OnWindowChanged(QZWindow* previous) {
    // The animation belongs to the window being left. Stopping it also empties m_scroll, which
    // lets the next line start one in the new window.
    if (previous != nullptr) StopScrollAnimation();
    if (GetWindow() != nullptr && !m_scrollStep.isNull() && !m_scroll) StartScrollAnimation();
}

// --- Input ---

bool QZText::WantsMouseEvents() const {
    return OwnerHasAction(MouseDownEvent()) || OwnerHasAction(MouseUpEvent());
}

QRect QZText::VisibleRect() const {
    // A rectangle at x 10, 100 wide, moved by 30 leaves 40 to 110 visible; moved by -30 it leaves
    // 10 to 80. From 100 pixels on nothing is left, and the text can be neither seen nor hit.
    if (m_contentOffset.isNull()) return m_textRect;
    return m_textRect.intersected(m_textRect.translated(m_contentOffset));
}

bool QZText::HitTest(int x, int y) {
    if (!IsVisible() || GetOpacity() <= 0) return false;
    GetFrame();
    return VisibleRect().contains(x, y);
}

// --- Slide ---

void QZText::Slide(int directions, int percent, int tenths) {
    if ((directions & kSlideReset) != 0) {
        SetContentOffset(0, 0);
        RenderWindowOf(*this);
        return;
    }
    if ((directions & (kSlideUp | kSlideDown | kSlideLeft | kSlideRight)) == 0) return;
    const QRect rect = GetTextRect();
    const float fraction = static_cast<float>(percent) / 100.0f;
    // With percent 50 a rectangle 200 wide gives 100 pixels; fractions of a pixel are cut off.
    const int dx = static_cast<int>(fraction * static_cast<float>(rect.width()));
    const int dy = static_cast<int>(fraction * static_cast<float>(rect.height()));
    QPoint target;
    if ((directions & kSlideLeft) != 0) target.setX(m_contentOffset.x() - dx);
    if ((directions & kSlideRight) != 0) target.setX(m_contentOffset.x() + dx);
    if ((directions & kSlideUp) != 0) target.setY(m_contentOffset.y() - dy);
    if ((directions & kSlideDown) != 0) target.setY(m_contentOffset.y() + dy);
    const int duration = tenths == 0 ? kSlideTenthMs : tenths * kSlideTenthMs;
    SlideAnimation<QZText> slide(m_contentOffset.x(), m_contentOffset.y(), target.x(), target.y(), *this,
                                 duration, kZebEaseInOut, &RenderWindowOf, &ApplyContentOffset);
    slide.Run();
}

// --- Drawing ---

const QZText::Shaped& QZText::Elided(int width) {
    // Draw asks with the visible width, so the line is shaped again only when that width changes
    // or Measure has reset it to -1.
    if (width != m_elidedWidth) {
        m_elidedWidth = width;
        const QString text = ZebToQString(m_text);
        m_elided =
            m_font ? Shape(QFontMetricsF(m_font->font).elidedText(text, Qt::ElideRight, width)) : Shaped();
    }
    return m_elided;
}

void QZText::DrawShaped(QPainter& painter, const Shaped& shaped, QPointF at, const QColor& color,
                        const QColor* shadowColor) const {
    // The shadow goes first to lie under the text. The position is the top-left of the line box,
    // not the baseline: the runs carry the baseline themselves.
    if (shadowColor != nullptr) {
        painter.setPen(*shadowColor);
        const QPointF shadowAt = at + QPointF(m_shadow.hOffset, m_shadow.vOffset);
        for (const QGlyphRun& run : shaped.runs) painter.drawGlyphRun(shadowAt, run);
    }
    painter.setPen(color);
    for (const QGlyphRun& run : shaped.runs) painter.drawGlyphRun(at, run);
}

void QZText::Draw(QPainter& painter) {
    GetFrame();
    const int opacity = GetOpacity();
    const QColor color = ToQColor(m_color, opacity);
    const QRect rect = VisibleRect();
    const QPointF origin(m_originX + static_cast<float>(m_contentOffset.x() + m_scrollOffset.x()),
                         m_originY + static_cast<float>(m_contentOffset.y() + m_scrollOffset.y()));
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    if (m_bgColor.alpha > 0) painter.fillRect(rect, ToQColor(m_bgColor, m_bgColor.alpha));
    if (m_font != nullptr) {
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        QColor shadow;
        const QColor* shadowColor = nullptr;
        if (m_shadow.enabled) {
            // Both opacities multiply: 128 and 128 give 128 * 128 / 255 = 64.
            shadow = ToQColor(m_shadow.color, opacity * m_shadow.opacity / 255);
            shadowColor = &shadow;
        }
        // An ellipsis needs a width that was set, and gives way to any marquee mode. The shortened
        // line starts at the corner of the visible rectangle, not at the aligned origin.
        if (HasExplicitWidth() && m_truncation == kTruncateEnd && m_scrolling == kScrollOff) {
            DrawShaped(painter, Elided(rect.width()), QPointF(rect.topLeft()), color, shadowColor);
        } else {
            DrawShaped(painter, m_shaped, origin, color, shadowColor);
            const float gap = static_cast<float>(m_gap);
            if (m_scrolling == kScrollAutoLeft && m_scrollStep.x() != 0) {
                // The second copy follows a gap behind the first. In a rectangle from 0 to 100,
                // with width 200 and gap 10, offset -111 puts the end at 89, below 90, so the copy
                // enters at 99.
                const float end = static_cast<float>(origin.x()) + m_measuredWidth;
                if (end < static_cast<float>(rect.x() + rect.width()) - gap)
                    DrawShaped(painter, m_shaped, QPointF(end + gap, origin.y()), color, shadowColor);
            } else if (m_scrolling == kScrollAutoRight && m_scrollStep.x() != 0) {
                // The mirror case: at offset 11, with the same width and gap, the copy starts at
                // 11 - 210 = -199 and shows its last pixel.
                if (static_cast<float>(m_scrollOffset.x()) > gap)
                    DrawShaped(painter, m_shaped, QPointF(origin.x() - (gap + m_measuredWidth), origin.y()),
                               color, shadowColor);
            }
        }
    }
    painter.restore();
}
