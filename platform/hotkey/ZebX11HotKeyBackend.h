#pragma once
// Stands in for RegisterHotKey and WM_HOTKEY on an X11 desktop: passive key grabs on the root window
// through an X connection of the backend's own. Promises to its callers (beyond those of
// ZebHotKeyBackend): a registration grabs its combination together with every Caps Lock and Num Lock
// variant, so the hot key fires whatever lock is on; a combination another X client holds fails with
// kZebHotKeyErrorAlreadyRegistered and leaves nothing grabbed; a virtual-key code with no key on the
// keyboard fails with kZebHotKeyErrorInvalidKey; Register and Unregister return once the X server
// has handled them, so a released combination is free for other programs at once; a
// keyboard-mapping change re-grabs every registration with the new key codes. Presses are read only by
// Dispatch, on the thread that owns the backend (the user-interface thread): ZebX11HotKeyPump calls it from a
// Qt event loop.
#include <functional>
#include <memory>
#include <string>

#include "platform/ZebHotKeyBackend.h"

class ZebX11HotKeyBackend final : public ZebHotKeyBackend {
public:
    // Connects to the display (empty: $DISPLAY). Null, with the reason in *error, when no X server
    // answers (no display, a Wayland-only session).
    static std::unique_ptr<ZebX11HotKeyBackend> Connect(const std::string& display,
                                                        std::string* error = nullptr);

    // Releases every grab and closes the connection.
    ~ZebX11HotKeyBackend() override;
    ZebX11HotKeyBackend(const ZebX11HotKeyBackend&) = delete;
    ZebX11HotKeyBackend& operator=(const ZebX11HotKeyBackend&) = delete;

    int Register(int id, std::uint32_t modifiers, std::uint32_t virtualKey) override;
    void Unregister(int id) override;

    // Readable when events arrive from the X server.
    int GetFileDescriptor() const;
    // Handles every event that has arrived: delivers the presses of grabbed combinations and follows
    // keyboard-mapping changes. False once the connection to the X server is broken.
    bool Dispatch();
    // Events that have been read already (during a registration's round trip) wait for Dispatch
    // without the descriptor becoming readable; the hook is told so it can schedule a Dispatch.
    void SetWakeHook(std::function<void()> hook);

private:
    struct State;
    explicit ZebX11HotKeyBackend(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

// The X keysym of a Windows virtual-key code (a letter gives its lower-case keysym); 0 when the
// code names no key the backend knows.
std::uint32_t ZebVirtualKeyToKeysym(std::uint32_t virtualKey);
