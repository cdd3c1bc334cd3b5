#pragma once
// QZView: one drawable, hit-testable rectangle of a layered window. Views form trees: every window
// owns a root QZContainerView and adds one view per visible element plus the engine's own
// decorations. A view knows the element it stands for (its owner) and turns the input its window
// hands it into the owner's named events. Geometry is kept as the element sees it (offsets, explicit
// or natural size, alignment) and turned into a frame in window coordinates by the layout that runs
// before every render. Setters never draw: they mark the view and ask the window for one coalesced
// render.
//
// Views of elements are what the widget core sees as the element's view (ZebElementView); the kinds
// of view add the core's interface of their kind.
//
// Ownership: reference counted, one reference at construction; a superview's list holds one
// reference per subview; the last Release deletes the view. Thread: user-interface thread only.
// Event handlers run synchronously inside the input operations and may change the tree.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <Qt>
#include <vector>

#include "core/QZString.h"
#include "core/ZebElementView.h"

class QMimeData;
class QPainter;
class QString;
class QZWindow;
class ZebObject;
struct ZebKeyMessage;

class QZView : public virtual ZebElementView {
public:
    // Drop effects a view answers a drag with.
    static constexpr int kDropEffectNone = 0;
    static constexpr int kDropEffectCopy = 1;
    // Alignments of a view (the element's own codes are mapped onto these).
    static constexpr int kAlignStart = 0;
    static constexpr int kAlignCenter = 1;
    static constexpr int kAlignEnd = 2;
    // Hit-test modes: the rectangle, or (anything else) the pixels of the content.
    static constexpr int kTrackRectangle = 1;
    static constexpr int kTrackPixels = 2;

    // A view the engine makes for itself: no owner, no window.
    QZView();
    // A view for an element; with a window it is marked for display at once.
    QZView(ZebObject* owner, QZWindow* window);
    QZView(const QZView&) = delete;
    QZView& operator=(const QZView&) = delete;

    void AddRef() final { ++m_refCount; }
    void Release() final;
    int GetRefCount() const { return m_refCount; }

    // Natural size of the content; (0, 0) here.
    virtual QSize GetIntrinsicSize();
    // Recomputes the frame when the layout is dirty.
    virtual void UpdateLayout();
    // Which input the owner has actions for.
    virtual bool WantsMouseEvents() const;
    virtual bool WantsEnterExit() const;
    virtual bool WantsMultiClick() const;
    virtual bool WantsDragEvents() const;
    // Whether the point (window coordinates) hits the view; never for containers and shapes.
    virtual bool HitTest(int x, int y);
    // Mouse input in window coordinates. A press the view does not want returns false.
    virtual bool OnMouseDown(int x, int y);
    virtual void OnMouseUp(int x, int y);
    virtual void OnMouseMove(int x, int y);
    virtual bool OnMultiClick(int x, int y, int clicks);
    virtual void OnMouseEnter();
    virtual void OnMouseExit();
    // Keys for the view with key focus; false here.
    virtual bool OnKeyDown(const ZebKeyMessage& message);
    virtual bool OnKeyPress(const ZebKeyMessage& message);
    virtual bool OnKeyUp(const ZebKeyMessage& message);
    // Sets the cursor for the view under the pointer; false when it has none to set.
    virtual bool UpdateCursor();
    // Drag and drop in window coordinates; a view that takes drags sets effect to kDropEffectCopy.
    virtual void OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys, int x, int y, int& effect);
    virtual void OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, int x, int y, int& effect);
    virtual void OnDragExit();
    virtual void OnDragDrop(const QMimeData* data, Qt::KeyboardModifiers keys, int x, int y, int& effect);
    // Text for diagnostics: the owner's name, else "QZView" and the address.
    virtual QZString Describe() const;
    // Synchronous opacity fade, rendering the window after every step; true.
    virtual bool FadeTo(int from, int to, int milliseconds);
    // Synchronous move (at once when the view is hidden or transparent).
    virtual void MoveTo(int x, int y, int milliseconds);
    // Called on the root view when the user starts dragging the window.
    virtual void OnWindowDragStart();
    // Called after the view was attached to another window or detached (window null).
    virtual void OnWindowChanged(QZWindow* previous);
    // Explicit width and height, the natural size's value where they are -1.
    virtual QSize GetSize();
    virtual QPoint GetPosition();
    // Draws this view only (not its subviews).
    virtual void Draw(QPainter& painter);
    virtual void OnSubviewAdded(QZView* view);
    virtual void OnSubviewRemoved(QZView* view);
    // The view that receives keys gained or lost them (text areas).
    virtual void OnKeyFocusChanged(bool hasFocus);
    // Wheel input for the view with key focus: scroll by this many lines (negative: up). True when
    // taken.
    virtual bool OnLineScroll(int lines);
    // The middle button went down on the view (window coordinates); true when taken.
    virtual bool OnMiddleButtonDown(int x, int y);
    // Text an input method composed, for the view with key focus; false when the view takes no text.
    virtual bool OnInputMethodCommit(const QString& text);
    // What an input method asks of the view with key focus; an invalid answer when it takes no text.
    virtual QVariant InputMethodQuery(Qt::InputMethodQuery query);

    // The element, null for the engine's own views and once the element has gone.
    ZebObject* GetOwner() const { return m_owner; }
    void ForgetOwner() final { m_owner = nullptr; }
    QZWindow* GetWindow() const { return m_window; }
    QZView* GetSuperview() const { return m_superview; }
    const std::vector<QZView*>& GetSubviews() const { return m_subviews; }

    // Setters (of the element's view, ZebElementView); each does nothing when the value is unchanged.
    void SetOpacity(int opacity) override;
    void SetVisible(bool visible) override;
    void SetPosition(QPoint position);
    void SetPosition(int hOffset, int vOffset) override { SetPosition(QPoint(hOffset, vOffset)); }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetHAlign(int align) override;
    void SetVAlign(int align) override;
    void SetZOrder(int zOrder) override;
    // Stored only; neither redraws.
    void SetTooltip(const QZString& tooltip) override { m_tooltip = tooltip; }
    void SetTracking(int tracking) override { m_tracking = tracking; }
    // Marks (true) or clears the need to be laid out and drawn; marking asks the window to render.
    void SetNeedsDisplay(bool needsDisplay);

    int GetOpacity() const override { return m_opacity; }
    bool IsVisible() const override { return m_visible; }
    int GetZOrder() const override { return m_zOrder; }
    int GetHOffset() const override { return m_hOffset; }
    int GetVOffset() const override { return m_vOffset; }
    int GetHAlign() const override { return m_hAlign; }
    int GetVAlign() const override { return m_vAlign; }
    int GetTracking() const override { return m_tracking; }
    const QZString& GetTooltip() const override { return m_tooltip; }
    // Whether a width was set (rather than the natural one used).
    bool HasExplicitWidth() const { return m_width != -1; }
    // The width and height as set; -1 for the natural size.
    int GetExplicitWidth() const { return m_width; }
    int GetExplicitHeight() const { return m_height; }
    bool NeedsDisplay() const { return m_needsDisplay; }
    bool IsMouseCaptured() const { return m_mouseCaptured; }
    // The size, recomputed when a setter changed it.
    int GetWidth() override;
    int GetHeight() override;
    QSize GetCachedSize();
    // The frame in window coordinates, laid out first when needed.
    QRect GetFrame();
    QRect GetBounds() { return GetFrame(); }

    // Attaches the view to a window (null detaches it).
    void SetWindow(QZWindow* window);
    void AddSubview(QZView* view);
    void RemoveSubview(QZView* view);
    // The layout pass of a render: this view and its direct subviews, where marked.
    void UpdateLayoutTree();
    // Draws this view, then every visible, non-transparent subview in z-order.
    void DrawTree(QPainter& painter);

protected:
    // Only Release deletes a view.
    virtual ~QZView();
    // Marks the view for display (once until the next layout pass).
    void MarkForDisplay();
    void MarkSizeChanged() {
        m_sizeDirty = true;
        m_layoutDirty = true;
    }
    void MarkLayoutChanged() { m_layoutDirty = true; }
    bool IsLayoutDirty() const { return m_layoutDirty; }
    // Stores the frame a subclass's own layout computed; the layout is then up to date.
    void SetLayoutFrame(const QRect& frame);
    // Raises the owner's event (global fallback allowed); nothing without an owner.
    void Trigger(const QZString& event);
    bool OwnerHasAction(const QZString& trigger) const;

private:
    // This view and every view below it take the window (null: none), each told of the change.
    void TakeWindow(QZWindow* window);
    void InsertSorted(QZView* view);
    bool Unlink(QZView* view);
    void StoreOpacity(int opacity);

    ZebObject* m_owner = nullptr;
    QZWindow* m_window = nullptr;
    int m_opacity = 255;
    int m_zOrder = -1;
    int m_hOffset = -1;
    int m_vOffset = -1;
    int m_height = -1;
    int m_width = -1;
    bool m_needsDisplay = false;
    bool m_visible = true;
    QZString m_tooltip;
    bool m_mouseCaptured = false;
    int m_refCount = 1;
    std::vector<QZView*> m_subviews;  // one reference each, ascending zOrder
    QZView* m_superview = nullptr;
    int m_frameLeft = 0;
    int m_frameTop = 0;
    int m_frameRight = 0;
    int m_frameBottom = 0;
    bool m_sizeDirty = true;
    QSize m_cachedSize;
    bool m_layoutDirty = true;
    int m_hAlign = kAlignStart;
    int m_vAlign = kAlignStart;
    int m_tracking = kTrackPixels;
};
