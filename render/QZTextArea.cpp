// QZTextArea: the setters, measuring and size, layout, the scroll bar and drawing. Input, focus,
// the caret and the Caps Lock warning are in QZTextAreaInput.cpp.
#include "render/QZTextArea.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "render/QZCapsLockBalloon.h"
#include "render/QZWindow.h"
#include "render/ZebDrawingLimits.h"
#include "render/ZebFontCache.h"
#include "render/ZebFontFamily.h"
#include "render/ZebQtString.h"

namespace {

// A text is measured in a box this high at most, as the platform's typographic measuring did.
constexpr qreal kMeasureHeightLimit = 1000;
// The largest height of lines (Qt's QWIDGETSIZE_MAX).
constexpr std::int64_t kMaxHeight = (1 << 24) - 1;

bool SameText(const QZString& a, const QZString& b) { return a.ToStringView() == b.ToStringView(); }

// Removes the bytes of the first occurrence of part; true when there was one.
bool CutOut(QZString& name, const char* part) {
    const QZString piece(part);
    const int at = name.Find(piece);
    if (at < 0) return false;
    name.Delete(at, piece.GetLength());
    return true;
}

// Each text area has timer numbers of its own in its window.
unsigned NextRepeatTimerId() {
    // One counter serves all text areas: the first gets 0x7A000, the next 0x7A001, so two areas in
    // one window do not share a number.
    static std::atomic<unsigned> next{0x7A000};
    return next++;
}

}  // namespace

QZTextArea::QZTextArea(ZebObject* owner, QZWindow* window)
    : QZView(owner, window),
      m_repeatTimerId(NextRepeatTimerId()),
      m_edit(static_cast<ZebTextEdit::Client&>(*this)) {}

QZTextArea::~QZTextArea() {
    // The timers stop while the view is still whole, and the scroll bar, which was given this view
    // as its owner, goes before the view's other members do.
    StopCaretBlink();
    StopScrollBarRepeat();
    m_capsLockWarning.reset();
    m_scrollBar.reset();
}

// --- Setters ---

bool QZTextArea::SizeFollowsContent() const {
    // False only when both explicit sizes are set and neither lines nor columns are; then a font
    // change cannot alter the size and needs just a redraw.
    return m_lines != -1 || m_columns != -1 || GetExplicitWidth() == -1 || GetExplicitHeight() == -1;
}

void QZTextArea::SetFont(const QZString& name) {
    QZString family = name;
    // The name sets the whole style here: "Arial Bold" gives bold, and a later plain "Arial" gives
    // regular again.
    int style = CutOut(family, " Bold") ? kStyleBold : 0;
    if (CutOut(family, " Italic")) style |= kStyleItalic;
    if (SameText(family, m_family) && style == m_style) return;
    m_family = family;
    m_style = style;
    m_metricsValid = false;
    if (SizeFollowsContent()) MarkSizeChanged();
    SetNeedsDisplay(true);
}

void QZTextArea::SetSize(int pixels) {
    if (pixels == m_size) return;
    m_size = pixels;
    m_metricsValid = false;
    if (SizeFollowsContent()) MarkSizeChanged();
    SetNeedsDisplay(true);
}

void QZTextArea::SetColor(const QZColor& color) {
    if (color == m_color) return;
    m_color = color;
    // The text colour's own alpha is not used: the view's opacity is the text's.
    m_edit.SetTextColor(QColor(color.red, color.green, color.blue));
    SetNeedsDisplay(true);
}

void QZTextArea::SetBgColor(const QZColor& color) {
    if (color == m_bgColor) return;
    const bool showed = m_bgColor.alpha > 0;
    m_bgColor = color;
    if (showed || m_bgColor.alpha > 0) SetNeedsDisplay(true);
}

void QZTextArea::SetColumns(int columns) {
    if (columns == m_columns) return;
    m_columns = columns;
    MarkSizeChanged();
    SetNeedsDisplay(true);
}

void QZTextArea::SetLines(int lines) {
    if (lines == m_lines) return;
    m_lines = lines;
    // With an explicit height GetSize only raises this count to 2, so an old count of 5 would
    // stay; -1 makes it start afresh.
    m_effectiveLines = -1;
    MarkSizeChanged();
    SetNeedsDisplay(true);
}

void QZTextArea::SetEditable(bool editable) {
    if (editable == m_editable) return;
    m_editable = editable;
    if (m_hasKeyFocus && GetWindow() != nullptr) GetWindow()->SetKeyFocusView(nullptr);
    m_edit.SetReadOnly(!editable);
}

void QZTextArea::SetSecure(bool secure) {
    if (secure == m_secure) return;
    m_secure = secure;
    m_effectiveLines = -1;
    m_edit.SetSecure(secure);
    if (!secure) RemoveCapsLockWarning();
    MarkSizeChanged();
    SetNeedsDisplay(true);
}

void QZTextArea::SetScrollbar(bool scrollbar) {
    if (scrollbar == m_scrollbarWanted) return;
    m_scrollbarWanted = scrollbar;
    if (scrollbar) {
        CreateScrollBar();
    } else {
        DestroyScrollBar();
    }
    SetNeedsDisplay(true);
}

void QZTextArea::SetData(const QZString& text) {
    if (SameText(text, GetData())) return;
    m_edit.SetText(ZebToQString(text));
    if (GetExplicitWidth() == -1 || GetExplicitHeight() == -1) MarkSizeChanged();
    SetNeedsDisplay(true);
}

QZString QZTextArea::GetData() const { return ZebFromQString(m_edit.GetText()); }

int QZTextArea::Select(int start, int end) { return m_edit.Select(start, end); }

QZString QZTextArea::GetSelection() const { return ZebFromQString(m_edit.GetSelectedText()); }

int QZTextArea::ReplaceSelection(const QZString& text) {
    return m_edit.ReplaceSelection(ZebToQString(text), false);
}

// --- Metrics and size ---

void QZTextArea::EnsureMetrics() {
    // Must run before m_font, m_ascent or m_lineHeight is read. The family is replaced by its
    // resolved name, which the comparison in SetFont then sees.
    if (m_metricsValid) return;
    const ZebFontFamily family = ZebFontFamilyFromList(m_family);
    m_family = family.name;
    m_font = ZebFontCache::Shared().Get(family.drawFamily, m_size, m_style, false);
    QFont font;
    if (m_font != nullptr) {
        const QFontMetricsF metrics(m_font->font);
        font = m_font->font;
        m_ascent = static_cast<float>(metrics.ascent());
        m_descent = static_cast<float>(metrics.descent());
        m_lineHeight = static_cast<int>(metrics.lineSpacing());
    } else {
        // No size to draw with: the text takes no room.
        font.setPixelSize(1);
        m_ascent = 0;
        m_descent = 0;
        m_lineHeight = 0;
    }
    // Set before the edit gets the font, so that a way back into this method from there would
    // return at once. The edit's line height is at least 1, while m_lineHeight stays 0 without a
    // font.
    m_metricsValid = true;
    m_edit.SetFont(font, std::max(m_lineHeight, 1), m_ascent);
}

int QZTextArea::GetLineHeight() {
    EnsureMetrics();
    return m_lineHeight;
}

float QZTextArea::GetAscent() {
    EnsureMetrics();
    return m_ascent;
}

float QZTextArea::GetDescent() {
    EnsureMetrics();
    return m_descent;
}

QSize QZTextArea::Measure(int widthLimit) {
    EnsureMetrics();
    if (m_font == nullptr) return QSize(1, 1);
    QString measured;
    // With both counts set, the text plays no part: 12 columns measure as "012345678901". In all
    // other cases the real text is measured, with its paragraph breaks turned into the line feeds
    // that boundingRect breaks at.
    if (m_lines != -1 && m_columns != -1) {
        // A line of as many digits as columns: 0123456789012...
        for (int i = 0; i < m_columns; ++i) measured += QChar(u'0' + i % 10);
    } else {
        measured = m_edit.GetText();
        measured.replace(QChar(ZebTextEdit::kParagraphBreak), QChar(u'\n'));
    }
    const qreal limit = widthLimit > 0 ? widthLimit : 1.0e6;
    const QRectF box = QFontMetricsF(m_font->font)
                           .boundingRect(QRectF(0, 0, limit, kMeasureHeightLimit),
                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, measured);
    const qreal height = std::min(box.height(), kMeasureHeightLimit);
    // The fraction is cut and one pixel added, so 80.4 becomes 81 and 80.0 becomes 81 too; the
    // height ends at 1001 at most.
    return QSize(static_cast<int>(box.width()) + 1, static_cast<int>(height) + 1);
}

QSize QZTextArea::GetIntrinsicSize() { return Measure(-1); }

QSize QZTextArea::GetSize() {
    // Besides the size, this settles the effective line count and whether the edit is multi-line,
    // so a call can change the edit.
    EnsureMetrics();
    int width = GetExplicitWidth();
    if (width == -1) {
        // With neither a width nor columns the area is empty, and the line count and the edit's
        // mode stay as they were.
        if (m_columns == -1) return QSize(0, 0);
        width = Measure(-1).width();
    }
    int height = GetExplicitHeight();
    bool multiLine = true;
    if (height != -1) {
        // A set height always means multi-line, whatever count of lines was asked for.
        m_effectiveLines = std::max(m_effectiveLines, 2);
    } else if (m_lines == -1) {
        height = Measure(width).height();
        // The text was wrapped at the width just found. A height of 31 with lines of 15 gives 31 /
        // 15 + 1 = 3; the test avoids dividing by 0 when there is no font.
        m_effectiveLines = m_lineHeight > 0 ? height / m_lineHeight + 1 : 1;
    } else {
        // Held to the largest size a widget can have, so that no count of lines overflows it.
        const std::int64_t lines = static_cast<std::int64_t>(m_lineHeight) * m_lines;
        height = static_cast<int>(std::clamp<std::int64_t>(lines, -kMaxHeight, kMaxHeight));
        m_effectiveLines = m_lines;
        // This is the one branch that can give a single-line edit: a count of 1 or less.
        multiLine = m_lines >= 2;
    }
    m_edit.SetMultiLine(multiLine);
    return QSize(width, height);
}

// --- Layout and the scroll bar ---

void QZTextArea::UpdateLayout() {
    EnsureMetrics();
    // The base lays out first, as the bar's place and the viewport follow from the frame.
    // QRect::right() is one less than the real edge: at x 10 and 200 wide it is 209, so the bar
    // ends at 210.
    QZView::UpdateLayout();
    const QRect frame = GetFrame();
    if (m_scrollBar != nullptr)
        m_scrollBar->SetGeometry(
            QRect(frame.right() + 1 - kScrollBarWidth, frame.top(), kScrollBarWidth, frame.height()));
    ApplyViewport();
}

void QZTextArea::ApplyViewport() {
    const QRect frame = GetFrame();
    // A visible bar takes its width from the lines; in a frame narrower than the bar the width
    // stops at 0. GetTextRect makes the same cut, and the two must agree, or the lines would wrap
    // at another width than the one drawn.
    const int width = frame.width() - (m_scrollBarVisible ? kScrollBarWidth : 0);
    m_edit.SetViewportSize(QSize(std::max(width, 0), std::max(frame.height(), 0)));
}

QRect QZTextArea::GetTextRect() {
    QRect rect = GetFrame();
    if (m_scrollBarVisible) rect.setWidth(std::max(rect.width() - kScrollBarWidth, 0));
    return rect;
}

QPoint QZTextArea::ToViewport(QPoint windowPoint) { return windowPoint - GetFrame().topLeft(); }

void QZTextArea::CreateScrollBar() {
    if (m_scrollBar != nullptr) return;
    QZScrollBar::Owner& owner = *this;
    m_scrollBar = std::make_unique<QZScrollBar>(owner);
    const QRect frame = GetFrame();
    m_scrollBar->SetGeometry(
        QRect(frame.right() + 1 - kScrollBarWidth, frame.top(), kScrollBarWidth, frame.height()));
    UpdateScrollBar();
}

void QZTextArea::DestroyScrollBar() {
    if (m_scrollBar == nullptr) return;
    m_scrollBarPressed = false;
    m_scrollBar.reset();
    StopScrollBarRepeat();
    if (m_scrollBarVisible) {
        // Cleared before ApplyViewport reads it, so that the lines get the bar's width back.
        m_scrollBarVisible = false;
        ApplyViewport();
    }
}

void QZTextArea::UpdateScrollBar() {
    const int height = GetFrame().height();
    const bool possible = m_scrollBar != nullptr && m_edit.IsMultiLine() && height > 0;
    // Shown while the text is taller than the area. Hiding it widens the lines, so the text may then
    // fit in fewer of them; should it still not fit, the bar comes back.
    bool visible = possible && m_edit.GetContentHeight() > height;
    if (visible != m_scrollBarVisible) {
        // The flag can flip and flip back below; the caret is scrolled into view only when the
        // outcome differs from this.
        const bool wasVisible = m_scrollBarVisible;
        m_scrollBarVisible = visible;
        ApplyViewport();
        if (!visible && possible && m_edit.GetContentHeight() > height) {
            m_scrollBarVisible = true;
            ApplyViewport();
        }
        if (m_scrollBarVisible != wasVisible && m_hasKeyFocus) m_edit.EnsureCaretVisible();
    }
    if (m_scrollBar != nullptr) {
        const ZebTextEdit::ScrollInfo info = m_edit.GetVerticalScroll();
        m_scrollBar->SetRange(info.minimum, info.maximum, info.page, info.position, m_edit.GetLineHeight());
    }
}

bool QZTextArea::IsScrollBarVisible() {
    GetFrame();
    UpdateScrollBar();
    return m_scrollBarVisible;
}

void QZTextArea::OnScrollBarScroll(int position) { m_edit.SetVerticalScroll(position); }

void QZTextArea::OnScrollBarNeedsDisplay() { SetNeedsDisplay(true); }

void QZTextArea::OnTextEditNeedsDisplay() { SetNeedsDisplay(true); }

// --- Drawing ---

QRect QZTextArea::GetCaretRect() {
    const QRect caret = m_edit.GetCaretRect();
    return caret.translated(GetFrame().topLeft());
}

void QZTextArea::DrawFrame(QPainter& painter, const QRect& frame, const QRect& textDirty, bool drawBar) {
    // Onto the picture, whose painter replaces: the background replaces what was there, the text
    // and the bar blend onto it.
    const QColor background(m_bgColor.red, m_bgColor.green, m_bgColor.blue, m_bgColor.alpha);
    const int opacity = GetOpacity();
    if (!textDirty.isEmpty()) {
        // The text is drawn in viewport coordinates, textDirty included, and the bar below in
        // window coordinates, so the shift ends with restore.
        painter.save();
        painter.translate(frame.topLeft());
        painter.setClipRect(textDirty, Qt::IntersectClip);
        // Filled while the painter still replaces: a background of alpha 128 blended over itself
        // would grow to about 192 with a repaint. The opacity is set later and so scales the text
        // but not the background.
        painter.fillRect(textDirty, background);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setOpacity(opacity / 255.0);
        m_edit.Draw(painter, textDirty);
        painter.restore();
    }
    if (drawBar && m_scrollBarVisible && m_scrollBar != nullptr) {
        painter.save();
        painter.fillRect(m_scrollBar->GetGeometry(), background);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_scrollBar->Draw(painter, opacity);
        painter.restore();
    }
}

void QZTextArea::Draw(QPainter& painter) {
    EnsureMetrics();
    const QRect frame = GetFrame();
    QRect clip = frame;
    if (QZWindow* window = GetWindow()) clip &= QRect(QPoint(0, 0), window->GetLastRenderedSize());
    if (clip.isEmpty()) return;
    // Comes before the text rectangle, the key and the changed area are read, because it can show
    // or hide the bar and wrap the lines anew.
    UpdateScrollBar();
    const QRect textRect = GetTextRect().translated(-frame.topLeft());
    const PictureKey key{frame.size(), m_bgColor, GetOpacity(), m_scrollBarVisible};
    if (m_picture.size() != frame.size()) {
        // Beyond what drawing allocates, the frame is drawn straight into the window's image.
        m_picture = ZebIsDrawableSize(frame.size())
                        ? QImage(frame.size(), QImage::Format_ARGB32_Premultiplied)
                        : QImage();
        // A new image's pixels are undefined, so the key is dropped to have everything drawn
        // again.
        m_pictureKey = PictureKey{};
    }
    QRect textDirty = m_edit.TakeChangedRect();
    if (m_picture.isNull()) {
        // No memory for a picture: everything straight into the window's image.
        if (m_bgColor.alpha > 0)
            painter.fillRect(frame, QColor(m_bgColor.red, m_bgColor.green, m_bgColor.blue, m_bgColor.alpha));
        painter.save();
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.translate(frame.topLeft());
        painter.setOpacity(GetOpacity() / 255.0);
        m_edit.Draw(painter);
        painter.restore();
        if (m_scrollBarVisible && m_scrollBar != nullptr) {
            painter.save();
            painter.setClipRect(clip, Qt::IntersectClip);
            m_scrollBar->Draw(painter, GetOpacity());
            painter.restore();
        }
    } else {
        // A change of size, background, opacity or bar visibility repaints the whole picture.
        // Otherwise only the changed text and a bar that looks different are painted, and with
        // neither the old picture is simply copied to the window.
        const bool all = key != m_pictureKey;
        const QZScrollBar::Look barLook =
            m_scrollBar != nullptr ? m_scrollBar->GetLook() : QZScrollBar::Look{};
        const bool barChanged = all || barLook != m_pictureBarLook;
        if (all) textDirty = textRect;
        if (!textDirty.isEmpty() || (barChanged && m_scrollBarVisible)) {
            QPainter picture(&m_picture);
            picture.setCompositionMode(QPainter::CompositionMode_Source);
            // Shifted so that window coordinates land in the picture: for a frame at (10, 20),
            // DrawFrame's own shift then brings the text to (0, 0). This painter ends with the
            // block, before the image is read below.
            picture.translate(-frame.topLeft());
            DrawFrame(picture, frame, textDirty, barChanged);
        }
        m_pictureKey = key;
        m_pictureBarLook = barLook;
        painter.save();
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.drawImage(frame.topLeft(), m_picture);
        painter.restore();
    }
    // The caret is kept out of the picture, so showing or hiding it repaints no text there. It is
    // opaque black whatever the text colour and opacity, and is cut to the text rectangle so as
    // not to cover the scroll bar.
    if (m_caretShown) {
        const QRect caret = GetCaretRect() & GetTextRect() & clip;
        if (!caret.isEmpty()) painter.fillRect(caret, QColor(0, 0, 0, 255));
    }
}
