#pragma once
// Stands in for the platform's layered top-level window (a per-pixel-alpha bitmap handed to the
// window system in one call, window styles and levels, the synchronous window rectangle). It is a
// QWindow with a QBackingStore of its own, not a widget. What it promises its callers:
// - Present shows exactly the given premultiplied ARGB32 image at the given origin, with the window
//   taking the image's size and the constant alpha baked into every pixel, and the pixels reach the
//   display server before it returns, whether or not an event loop runs (synchronous fades and moves
//   rely on this);
// - the last image is kept and shown again whenever the window system asks for a repaint;
// - Frame answers at once with the geometry last set, although the X server confirms it later;
// - every present, move or resize that changes the geometry calls the client's geometry hook;
// - pixels of alpha 0 let the mouse through to whatever lies below (X input shape), and presses on them
//   are also dropped here, so the rule holds on platforms without shapes (offscreen); a shape finer
//   than one request to the server can carry is coarsened to each row's drawn span, inside which
//   presses on alpha-0 pixels are dropped without reaching the window below;
// - click-through drops all mouse input (an empty input shape); levels are window-manager hints;
// - no taskbar or pager entry, no frame, no drop shadow.
// User-interface thread only.
#include <QImage>
#include <QRect>
#include <QWindow>
#include <memory>
#include <vector>

class QBackingStore;
class QEvent;

class QZLayeredSurface final : public QWindow {
public:
    // How the window sits among others: kept below normal windows, among them, or above them.
    enum class Stacking { Below, Normal, Above };

    // The owner of a surface: it hears about geometry changes and receives the input the surface lets
    // through (mouse, wheel, keys, input methods, focus gain and loss, drag and drop, leave) and close
    // requests.
    class Client {
    public:
        virtual ~Client() = default;
        virtual void OnSurfaceGeometryChanged(const QRect& frame) = 0;
        // Returns true when the event was handled.
        virtual bool OnSurfaceInput(QEvent* event) = 0;
        // The window system asked to close the window; the surface itself stays.
        virtual void OnSurfaceCloseRequested() = 0;
    };

    explicit QZLayeredSurface(Client& client);
    // The client is going away: the surface calls it no more (a surface may outlive its client briefly
    // when it is deleted later, from the event loop).
    void DetachClient() { m_client = nullptr; }
    ~QZLayeredSurface() override;
    QZLayeredSurface(const QZLayeredSurface&) = delete;
    QZLayeredSurface& operator=(const QZLayeredSurface&) = delete;

    // Shows image at origin with the constant alpha (0..255, clamped). An empty or null image is
    // refused (false) and the window keeps what it showed.
    bool Present(QPoint origin, const QImage& image, int constantAlpha);
    // Changes only the constant alpha; the kept image is shown again with it.
    void SetConstantAlpha(int constantAlpha);
    // Moves and sizes the window; the kept image stays at the top-left, the rest is transparent.
    void SetFrame(const QRect& frame);
    void MoveTo(QPoint origin) { SetFrame(QRect(origin, m_frame.size())); }

    QRect Frame() const { return m_frame; }
    int ConstantAlpha() const { return m_constantAlpha; }

    void SetStacking(Stacking stacking);
    Stacking GetStacking() const { return m_stacking; }
    // Raises the window to the top of its stacking band and asks for it to become the active one.
    void BringToTop();
    // Raises the window to the top of its stacking band without activating it.
    void Raise();

    // Click-through: no mouse input at all, whatever the pixels.
    void SetClickThrough(bool on);
    bool IsClickThrough() const { return m_clickThrough; }

    void ShowSurface();
    void HideSurface();
    bool IsShown() const { return isVisible(); }

    // Whether a press at this point (window coordinates) reaches the window: the kept image has a
    // pixel of alpha above 0 there, the constant alpha is above 0 and click-through is off.
    bool AcceptsInputAt(QPoint local) const;

    // The image as it was last handed to the window system (constant alpha baked in); for tests.
    const QImage& PresentedImage() const { return m_presented; }
    // How many images were presented, and how many times pixels went to the window system (tests).
    int PresentCount() const { return m_presentCount; }
    int FlushCount() const { return m_flushCount; }
    // The input region last computed, as rectangles in window coordinates; for tests.
    const std::vector<QRect>& InputRegion() const { return m_inputRects; }
    // Whether the X input shape is in use (an X11 display with the SHAPE extension).
    bool HasNativeInputShape() const { return m_nativeShape; }

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    void ApplyGeometry(const QRect& frame);
    void Compose();
    void Flush();
    void UpdateInputRegion();
    // Replaces a region of more rectangles than one request to the server may carry by the drawn
    // span of each row.
    void CoarsenInputRegion(std::vector<QRect>& rects) const;
    void SendInputShape();
    void SetSkipTaskbarHints();
    bool FilterMouse(QEvent* event);

    Client* m_client;
    struct xcb_connection_t* m_x11 = nullptr;  // the display's connection; null off X11
    std::unique_ptr<QBackingStore> m_store;
    QImage m_image;      // last image as the caller drew it
    QImage m_presented;  // m_image on the window's size with the constant alpha baked in
    QRect m_frame;
    int m_constantAlpha = 255;
    Stacking m_stacking = Stacking::Normal;
    bool m_clickThrough = false;
    bool m_nativeShape = false;
    bool m_shapeSent = false;
    bool m_clientHasPointer = false;
    Qt::MouseButtons m_forwardedButtons;  // buttons whose press reached the client
    std::vector<QRect> m_inputRects;
    // At most this many input rectangles; beyond, the region is coarsened. The display's request
    // size may lower it.
    size_t m_maxInputRects = 1u << 16;
    int m_presentCount = 0;
    int m_flushCount = 0;
};
