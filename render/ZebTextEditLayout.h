#pragma once
// ZebTextEditLayout: the layout of a text area's document. A text area shows plain text in one font,
// so every line is equally high: line n starts at n times the line height, and the document keeps
// the line count of every paragraph (QTextBlock::setLineCount), which finds the paragraph at a line
// in logarithmic time. Paragraphs are laid out when they change and kept laid out, so the height of
// the whole text is always exact (the scroll bar needs it) and an edit lays out only the paragraphs
// it touched. Drawing visits only the paragraphs inside the clip.
//
// Multi-line areas wrap at the wrap width (at word boundaries, or anywhere for a word wider than a
// line); single-line areas never wrap. Baselines sit at the font's ascent below the line's top, also
// for lines whose fallback fonts are taller.
// Thread: the user-interface thread.
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <climits>
#include <utility>

class ZebTextEditLayout final : public QAbstractTextDocumentLayout {
public:
    // Installs itself as the document's layout (the document owns it).
    static ZebTextEditLayout* Install(QTextDocument& document);

    // Both lay out the whole text again when they change anything.
    void SetLineHeight(int pixels, qreal ascent);
    // 0 or less: no wrapping.
    void SetWrapWidth(int pixels);
    int GetLineHeight() const { return m_lineHeight; }
    int GetWrapWidth() const { return m_wrapWidth; }

    // Lines of the whole text, and the height they take.
    int GetLineCount() const;
    int GetContentHeight() const { return GetLineCount() * m_lineHeight; }
    // The widest line laid out so far.
    qreal GetMaximumLineWidth() const { return m_maximumWidth; }
    // The top of the paragraph in document coordinates.
    int BlockTop(const QTextBlock& block) const { return block.firstLineNumber() * m_lineHeight; }
    // The line (of its paragraph's layout) that holds a position, and the paragraph; an invalid line
    // when the document is empty of lines.
    QTextLine LineForPosition(int position, QTextBlock* block) const;
    // What was laid out anew since the last call, as the band [top, bottom) of the document it may
    // have changed (bottom INT_MAX when lines moved below it); top >= bottom when nothing changed.
    std::pair<int, int> TakeChangedBand();

    // QAbstractTextDocumentLayout
    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    explicit ZebTextEditLayout(QTextDocument& document);
    void LayoutBlock(const QTextBlock& block) const;
    void LayoutAll();
    void NoteChange(int top, int bottom);

    int m_lineHeight = 1;
    qreal m_ascent = 0;
    int m_wrapWidth = 0;
    mutable qreal m_maximumWidth = 0;
    int m_changedTop = INT_MAX;
    int m_changedBottom = INT_MIN;
    int m_lineTotal = 0;  // the line count when the last change was noted
};
