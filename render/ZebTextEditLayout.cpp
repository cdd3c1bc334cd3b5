#include "render/ZebTextEditLayout.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

// The line width of a paragraph that never wraps: lines of that mode do not break whatever the
// width, which only has to stay inside the layout's fixed-point range.
constexpr qreal kUnwrappedWidth = 1.0e6;

// How a paragraph was laid out last: where each of its lines starts, then where its text ends, and
// its direction. An edit compares the new lines with these to find the lines that look different.
// Owned by the paragraph (the document deletes it with the paragraph).
class LaidOutLines final : public QTextBlockUserData {
public:
    std::vector<int> bounds;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// The first and last lines of a paragraph that may look different after an edit at position at
// (the paragraph's own) that removed and added characters; first > last when none does.
std::pair<int, int> ChangedLines(const LaidOutLines& before, const LaidOutLines& after, int at, int removed,
                                 int added) {
    const int lines = static_cast<int>(after.bounds.size()) - 1;
    if (before.direction != after.direction) return {0, lines - 1};
    const int delta = added - removed;
    // An old position in the new text.
    auto moved = [&](int position) {
        if (position <= at) return position;
        return position >= at + removed ? position + delta : at;
    };
    int first = lines;
    int last = -1;
    for (int i = 0; i < lines; ++i) {
        const int start = after.bounds[i];
        const int end = after.bounds[i + 1];
        const bool same = i + 1 < static_cast<int>(before.bounds.size()) &&
                          moved(before.bounds[i]) == start && moved(before.bounds[i + 1]) == end;
        // A line that reaches the edit may be shaped differently at its ends, even with the same range.
        const bool touched = start <= at + added && end >= at;
        if (same && !touched) continue;
        first = std::min(first, i);
        last = i;
    }
    return {first, last};
}

}  // namespace

ZebTextEditLayout::ZebTextEditLayout(QTextDocument& document) : QAbstractTextDocumentLayout(&document) {}

ZebTextEditLayout* ZebTextEditLayout::Install(QTextDocument& document) {
    // A child of the document, which deletes it with itself (or when another layout replaces it).
    auto* layout = new ZebTextEditLayout(document);
    document.setDocumentLayout(layout);
    layout->LayoutAll();
    return layout;
}

void ZebTextEditLayout::SetLineHeight(int pixels, qreal ascent) {
    pixels = std::max(pixels, 1);
    if (pixels == m_lineHeight && ascent == m_ascent) return;
    m_lineHeight = pixels;
    m_ascent = ascent;
    LayoutAll();
}

void ZebTextEditLayout::SetWrapWidth(int pixels) {
    pixels = std::max(pixels, 0);
    if (pixels == m_wrapWidth) return;
    m_wrapWidth = pixels;
    LayoutAll();
}

int ZebTextEditLayout::GetLineCount() const {
    const QTextDocument* doc = document();
    return doc != nullptr ? doc->lineCount() : 0;
}

void ZebTextEditLayout::LayoutBlock(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(m_wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    // Keeps the shaped glyphs, so a redraw only paints them.
    layout->setCacheEnabled(true);
    const qreal width = m_wrapWidth > 0 ? static_cast<qreal>(m_wrapWidth) : kUnwrappedWidth;
    auto* laidOut = static_cast<LaidOutLines*>(block.userData());
    if (laidOut == nullptr) {
        laidOut = new LaidOutLines;
        QTextBlock(block).setUserData(laidOut);
    }
    laidOut->bounds.clear();
    int lines = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines * m_lineHeight + m_ascent - line.ascent()));
        m_maximumWidth = std::max(m_maximumWidth, line.naturalTextWidth());
        laidOut->bounds.push_back(line.textStart());
        ++lines;
    }
    layout->endLayout();
    laidOut->bounds.push_back(block.length() - 1);
    laidOut->direction = block.textDirection();
    const_cast<QTextBlock&>(block).setLineCount(std::max(lines, 1));
}

void ZebTextEditLayout::LayoutAll() {
    const QTextDocument* doc = document();
    if (doc == nullptr) return;
    m_maximumWidth = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) LayoutBlock(block);
    m_lineTotal = GetLineCount();
    NoteChange(0, INT_MAX);
}

void ZebTextEditLayout::NoteChange(int top, int bottom) {
    m_changedTop = std::min(m_changedTop, top);
    m_changedBottom = std::max(m_changedBottom, bottom);
}

std::pair<int, int> ZebTextEditLayout::TakeChangedBand() {
    const std::pair<int, int> band(m_changedTop, m_changedBottom);
    m_changedTop = INT_MAX;
    m_changedBottom = INT_MIN;
    return band;
}

void ZebTextEditLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    const QTextDocument* doc = document();
    if (doc == nullptr) return;
    // The positions of a change of the whole text may run one past its end.
    const int last = std::max(doc->characterCount() - 1, 0);
    QTextBlock block = doc->findBlock(std::clamp(from, 0, last));
    const QTextBlock end = doc->findBlock(std::clamp(from + std::max(charsAdded, 0), 0, last));
    // An edit inside one paragraph changes only the lines whose text moved or that reach the edit.
    const bool inOneParagraph = block == end && from >= block.position();
    LaidOutLines before;
    if (const auto* laidOut = static_cast<const LaidOutLines*>(block.userData());
        laidOut != nullptr && inOneParagraph)
        before = *laidOut;
    int top = INT_MAX;
    int bottom = INT_MIN;
    while (block.isValid()) {
        LayoutBlock(block);
        int firstLine = 0;
        int lastLine = block.lineCount() - 1;
        if (inOneParagraph && !before.bounds.empty()) {
            std::tie(firstLine, lastLine) =
                ChangedLines(before, *static_cast<const LaidOutLines*>(block.userData()),
                             from - block.position(), std::max(charsRemoved, 0), std::max(charsAdded, 0));
        }
        if (firstLine <= lastLine) {
            top = std::min(top, BlockTop(block) + firstLine * m_lineHeight);
            bottom = std::max(bottom, BlockTop(block) + (lastLine + 1) * m_lineHeight);
        }
        if (block == end) break;
        block = block.next();
    }
    // Paragraphs that gained or lost lines, or went, move everything below the change.
    const int total = GetLineCount();
    if (total != m_lineTotal) {
        if (top == INT_MAX) top = BlockTop(end) + std::max(end.lineCount() - 1, 0) * m_lineHeight;
        bottom = INT_MAX;
    }
    m_lineTotal = total;
    if (top < bottom) NoteChange(top, bottom);
}

QTextLine ZebTextEditLayout::LineForPosition(int position, QTextBlock* blockOut) const {
    const QTextDocument* doc = document();
    QTextBlock block = doc->findBlock(std::clamp(position, 0, std::max(doc->characterCount() - 1, 0)));
    if (blockOut != nullptr) *blockOut = block;
    if (!block.isValid()) return QTextLine();
    QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0) LayoutBlock(block);
    QTextLine line = layout->lineForTextPosition(position - block.position());
    if (!line.isValid() && layout->lineCount() > 0) line = layout->lineAt(layout->lineCount() - 1);
    return line;
}

void ZebTextEditLayout::draw(QPainter* painter, const PaintContext& context) {
    const QTextDocument* doc = document();
    if (doc == nullptr) return;
    // The lines next to the clip are drawn too, for their glyphs that reach into it (the painter's
    // own clip keeps the rest out).
    const QRectF clip =
        (context.clip.isValid() ? context.clip : QRectF(0, 0, kUnwrappedWidth, GetContentHeight()))
            .adjusted(0, -m_lineHeight, 0, m_lineHeight);
    const int firstLine = std::max(0, static_cast<int>(std::floor(clip.top() / m_lineHeight)));
    painter->setPen(context.palette.color(QPalette::Text));
    for (QTextBlock block = doc->findBlockByLineNumber(firstLine); block.isValid(); block = block.next()) {
        const int top = BlockTop(block);
        if (top >= clip.bottom()) break;
        QTextLayout* layout = block.layout();
        if (layout->lineCount() == 0) LayoutBlock(block);
        QList<QTextLayout::FormatRange> selections;
        const int blockStart = block.position();
        const int blockEnd = blockStart + block.length() - 1;  // before the paragraph break
        for (const Selection& selection : context.selections) {
            const int start = std::max(selection.cursor.selectionStart(), blockStart);
            const int end = std::min(selection.cursor.selectionEnd(), blockEnd);
            if (end > start) selections.append({start - blockStart, end - start, selection.format});
        }
        layout->draw(painter, QPointF(0, top), selections, clip);
    }
}

int ZebTextEditLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const QTextDocument* doc = document();
    const int lines = GetLineCount();
    if (doc == nullptr || lines <= 0) return accuracy == Qt::ExactHit ? -1 : 0;
    if (accuracy == Qt::ExactHit && (point.y() < 0 || point.y() >= GetContentHeight())) return -1;
    const int lineNumber = std::clamp(static_cast<int>(std::floor(point.y() / m_lineHeight)), 0, lines - 1);
    const QTextBlock block = doc->findBlockByLineNumber(lineNumber);
    if (!block.isValid()) return accuracy == Qt::ExactHit ? -1 : 0;
    QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0) LayoutBlock(block);
    const int index = std::clamp(lineNumber - block.firstLineNumber(), 0, layout->lineCount() - 1);
    const QTextLine line = layout->lineAt(index);
    if (accuracy == Qt::ExactHit && (point.x() < 0 || point.x() > line.naturalTextWidth())) return -1;
    return block.position() + line.xToCursor(point.x());
}

QSizeF ZebTextEditLayout::documentSize() const {
    return QSizeF(std::max(static_cast<qreal>(m_wrapWidth), m_maximumWidth), GetContentHeight());
}

QRectF ZebTextEditLayout::frameBoundingRect(QTextFrame*) const {
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF ZebTextEditLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid()) return QRectF();
    if (block.layout()->lineCount() == 0) LayoutBlock(block);
    return QRectF(0, BlockTop(block), documentSize().width(), block.lineCount() * m_lineHeight);
}
