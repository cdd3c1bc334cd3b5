#pragma once
// QZWindow: the engine's top-level window. A borderless, per-pixel-alpha window without taskbar
// entry (QZLayeredSurface) that owns a tree of views and shows it by rendering the tree into a
// premultiplied ARGB32 image and presenting that image. It turns mouse, key, wheel and drag input
// into calls on the views of its tree (hit-tested topmost first) or on its own overridable hooks,
// shows tooltips, moves itself when dragged, fades and moves with animations, and remembers where it
// stood on each monitor. Widget windows, the backdrop and the about box derive from it.
//
// Changes between renders are coalesced: Invalidate marks the window dirty and posts a render
// request, and a request finds nothing to do when something else rendered first.
//
// Ownership: the root view is held by one reference from Create to Destroy; hovered, pressed,
// drag-target, tooltip and key-focus views are held by references too, and a view that has left the
// window gets no further calls. A window is owned by whoever created it, except that a window with
// destroy-on-close set must live on the heap and deletes itself (later, from the event loop) once
// closed. A window may be destroyed (Destroy) from inside its own input handlers; the object itself
// is deleted from outside them (or with deleteLater). Thread: the user-interface thread owns every
// window; nothing here is thread-safe.
//
// The implementation is split by concern: QZWindow.cpp (life, surface, timers, keys), and
// QZWindowRender.cpp, QZWindowMouse.cpp, QZWindowDrag.cpp, QZWindowAnimation.cpp, QZWindowPlacement.cpp.
#include <QBasicTimer>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QRect>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/QZRef.h"
#include "render/QZAnimator.h"
#include "render/QZLayeredSurface.h"
#include "render/QZView.h"
#include "render/QZWindowPosition.h"

class QDragMoveEvent;
class QDropEvent;
class QInputMethodEvent;
class QInputMethodQueryEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QWheelEvent;
class QZAnimation;
class QZContainerView;
class QZView;
class ZebQtWindowTimer;

class QZWindow : public QObject, private QZLayeredSurface::Client {
public:
    // What a view must take to be found by ViewAtPoint.
    enum LookupKind : int {
        kLookupEnterExit = 0,
        kLookupMouse = 1,
        kLookupMultiClick = 2,
        kLookupDrag = 3,
        kLookupTooltip = 4,
    };
    // Commands of ShowWindowAnimated.
    static constexpr int kShowHide = 0;
    static constexpr int kShowShow = 5;
    // The window's own fades.
    static constexpr int kFadeDurationMs = 350;
    // The posted render request.
    static constexpr QEvent::Type kRenderRequestEvent = static_cast<QEvent::Type>(QEvent::User + 1);

    using TimerCallback = void (*)(unsigned id, void* data);
    using MoveStepCallback = void (*)(QZWindow& window);

    QZWindow();
    ~QZWindow() override;
    QZWindow(const QZWindow&) = delete;
    QZWindow& operator=(const QZWindow&) = delete;

    // Creates the native window (hidden) and the root view; parent, when given, is the window this
    // one stays with. False when it exists already.
    bool Create(QZWindow* parent = nullptr);
    // Destroys the native window and releases the root view; the object stays.
    void Destroy();
    bool IsCreated() const { return m_surface != nullptr; }

    // --- Hooks for subclasses, with the base behaviour ---
    // Screen position of the content: the window's top-left.
    virtual QPoint GetOrigin();
    // Extent of the root's direct subviews (laid out first): the largest right and bottom.
    virtual QSize GetContentSize();
    // Lays out, draws and presents the view tree.
    virtual void Render();
    virtual int GetMaxOpacity() const { return 255; }
    // Views the window reports besides its tree; none here.
    virtual std::vector<QZView*> GetViews() const { return m_extraViews; }
    // The display configuration changed: render, then place the window on its nearest monitor.
    virtual void OnScreenChanged();
    // Called when the window is asked to close; nothing here.
    virtual void SavePosition() {}
    // Called whenever the window is shown; nothing here.
    virtual void OnFirstDisplay() {}
    // Whether the window takes multi-clicks no view took.
    virtual bool WantsMultiClick() { return false; }
    // Mouse input no view took (window coordinates); true when handled.
    virtual bool OnMouseDown(int, int) { return false; }
    virtual bool OnMouseUp(int, int) { return false; }
    virtual bool OnMultiClick(int, int, int) { return false; }
    virtual void OnMouseEnter() {}
    virtual void OnMouseExit() {}
    // A character typed, or a key released, while no view has key focus.
    virtual void OnKeyDown() {}
    virtual void OnKeyUp() {}
    // Whether a press nothing handled drags the window.
    virtual bool CanDrag() { return true; }
    // After a window drag ended.
    virtual void OnDragEnd() {}
    // The window moved or changed size (also by a render); records the position unless dragging.
    virtual void OnWindowPosChanged();
    // The right button went down (context menus of subclasses); nothing here.
    virtual void OnRightButtonDown(int, int) {}
    // Whether the window takes no mouse input at all just now (moves, presses and releases are
    // dropped before anything else sees them); false here.
    virtual bool IgnoresMouse() { return false; }
    // The left button went down on the window, before the press is dispatched; and it came up,
    // after the release was dispatched (not at the end of a window drag). Nothing here.
    virtual void OnLeftButtonDown() {}
    virtual void OnLeftButtonUp() {}
    // The window became the active one, or stopped being it; nothing here (the key-focus view is
    // told of the loss first).
    virtual void OnWindowActivated() {}
    virtual void OnWindowDeactivated() {}

    // --- Views ---
    void AddView(QZView* view);
    void RemoveView(QZView* view);
    QZContainerView* GetRootView() const { return m_root; }
    // The topmost direct subview of the root at (x, y) that takes the kind of input, or null.
    QZView* ViewAtPoint(int x, int y, int kind) const;
    void SetKeyFocusView(QZView* view);
    QZView* GetKeyFocusView() const { return m_keyFocus.Get(); }

    // --- Rendering ---
    void Invalidate();
    bool IsDirty() const { return m_dirty; }
    void RenderIfDirty();
    // The content rectangle and the size of the image of the last render.
    QRect GetContentRect() const { return m_contentRect; }
    QSize GetLastRenderedSize() const { return m_lastRenderedSize; }
    // What the window system was last given (constant alpha baked in); for tests and saving.
    QImage GetPresentedImage() const;
    // How many times a render was asked for (tests); one queued request serves them all.
    int GetRenderRequestCount() const { return m_renderRequests; }

    // --- Geometry and visibility ---
    // Every move and size of the window goes through SetFrame.
    bool SetFrame(const QRect& frame);
    void MoveTo(int x, int y);
    void CenterOnWorkArea();
    QRect GetWindowRect() const;
    void SetOpacity(int opacity);
    int GetOpacity() const { return m_opacity; }
    void SetTopMost(bool topMost);
    // Shows or hides at once (the show renders first, so the window appears with its content).
    void ShowWindow(bool show);
    bool IsVisible() const;
    void FadeIn();
    void FadeOut();
    void ShowWindowAnimated(int command);
    // Moves to (x, y) in tenths of seconds (0: a tenth), easing in and out, on the calling thread.
    void AnimatedMoveTo(int x, int y, int tenths, MoveStepCallback stepCallback = nullptr);
    // The close request: save the position, fade out, and destroy only with destroy-on-close set.
    void Close();
    void SetDestroyOnClose(bool on) { m_destroyOnClose = on; }
    // The about command: the widget's about box, or the plain box saying there is none.
    void OnAboutCommand();
    void SetCursorShape(Qt::CursorShape shape);
    Qt::CursorShape GetCursorShape() const { return m_cursorShape; }
    bool IsDragging() const { return m_dragging; }
    // Whether the window is delivering input from the window system just now (a handler of it runs).
    bool IsDispatchingInput() const { return m_surfaceDispatchDepth > 0; }
    QZLayeredSurface* GetSurface() const { return m_surface.get(); }

    // --- Positions per monitor ---
    void RecordPosition();
    // Places the window on a monitor (null: centre on the work area) from its recorded positions.
    void PlaceOnMonitor(const std::optional<QRect>& monitor);
    void RestorePositionsOnMonitor(const std::vector<QZWindowPosition>& list);
    const std::vector<QZWindowPosition>& GetPositions() const { return m_positions; }
    // The monitors' rectangles and the primary work area, as the window sees them.
    static std::vector<QRect> MonitorRects();
    static QRect PrimaryWorkArea();

    // --- Animations and timers ---
    void AddAnimation(QZAnimation* animation);
    // Runs the window's scheduled animations on the calling thread for the time (the script's sleep),
    // drawing the window after every tick that changed it.
    void RunAnimationsFor(int milliseconds);
    QZAnimator& GetAnimator() { return m_animator; }
    void SetTimerCallback(unsigned id, int elapseMs, TimerCallback callback, void* data);
    void KillTimerCallback(unsigned id);

    // The tooltip text being shown or about to be (empty when none).
    const QZString& GetTooltipText() const { return m_tooltipText; }

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // Views the window reports besides its tree, for subclasses to fill.
    std::vector<QZView*> m_extraViews;

private:
    // QZLayeredSurface::Client
    void OnSurfaceGeometryChanged(const QRect& frame) override;
    bool OnSurfaceInput(QEvent* event) override;
    void OnSurfaceCloseRequested() override;
    bool DispatchInput(QEvent* event);

    // A remembered view that is still in this window, or null (forgetting one that left).
    QZView* Live(QZRef<QZView>& view) const;
    void WatchScreens();
    void RequestScreenChange();

    // Mouse (QZWindowMouse.cpp).
    void HandleMouseMove(QMouseEvent* event);
    void HandleMousePress(QMouseEvent* event);
    void HandleMouseRelease(QMouseEvent* event);
    void HandleMouseLeave();
    void UpdateCursorAt(QPoint point);
    void UpdateTooltip(QZView* view);
    void ShowPendingTooltip();
    // Sets the current event's view point for a call on view (null: the window itself).
    static void SetViewPointFor(QZView* view, QPoint windowPoint);

    // Keys and wheel (QZWindow.cpp).
    void HandleKey(QKeyEvent* event);
    void HandleWheel(QWheelEvent* event);
    void HandleFocusOut();
    void HandleFocusIn();
    bool HandleInputMethod(QInputMethodEvent* event);
    bool HandleInputMethodQuery(QInputMethodQueryEvent* event);

    // Window drag and drag-and-drop (QZWindowDrag.cpp).
    void BeginWindowDrag(QPoint pressPoint);
    void ContinueWindowDrag(QPoint globalPoint, Qt::MouseButtons buttons);
    void EndWindowDrag();
    void DragEnter(QDragMoveEvent* event);
    void HandleDragMove(QDragMoveEvent* event);
    void DragLeave();
    void Drop(QDropEvent* event);
    void DragOver(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point, int& effect);

    std::unique_ptr<QZLayeredSurface> m_surface;
    bool m_destroyOnClose = false;
    QZContainerView* m_root = nullptr;  // one reference from Create to Destroy
    QRect m_contentRect;
    int m_opacity = 255;
    QZRef<QZView> m_hover;
    QPoint m_lastMousePoint;
    QZRef<QZView> m_pressed;
    QZRef<QZView> m_dragTarget;
    QZRef<QZView> m_tooltipView;
    bool m_mouseInside = false;
    QZAnimator m_animator;
    std::unique_ptr<ZebQtWindowTimer> m_animatorTimer;
    bool m_dirty = true;
    struct TimerEntry {
        TimerCallback callback;
        void* data;
        int qtTimerId;
    };
    std::map<unsigned, TimerEntry> m_timers;
    QZRef<QZView> m_keyFocus;
    int m_lastKeyCode = 0;
    char16_t m_lastCharacter = 0;
    std::vector<QZWindowPosition> m_positions;
    bool m_dragging = false;
    bool m_dragMoved = false;
    QPoint m_dragPressPoint;
    QSize m_lastRenderedSize;
    QImage m_renderImages[2];
    int m_nextRenderImage = 0;
    QZString m_tooltipText;
    QPoint m_tooltipPoint;
    QBasicTimer m_tooltipTimer;
    Qt::CursorShape m_cursorShape = Qt::ArrowCursor;
    int m_renderRequests = 0;
    bool m_renderRequestPosted = false;  // one request in the queue serves every invalidation
    bool m_screenChangePending = false;
    int m_surfaceDispatchDepth = 0;
};
