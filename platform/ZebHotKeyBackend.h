#pragma once
// Stands in for the system hot-key calls (RegisterHotKey and UnregisterHotKey with no window, and
// the WM_HOTKEY thread message they lead to): a backend grabs a key combination for the whole
// desktop under a numeric id and reports every press of it by that id. Promises to its callers:
// Register answers at once with 0 or a Windows-style error number (the engine's log lines show that
// number); one combination can be held under one id only, so a second registration of a combination
// this process already holds fails with kZebHotKeyErrorAlreadyRegistered, as does one that another
// program holds; registering another combination under an id in use adds it to that id; Unregister
// releases every combination of the id and ignores unknown ids; presses are delivered on the thread
// that owns the backend (the user-interface thread), never from inside Register or Unregister.
// Part of the Qt-free platform library, so that the widget core declares its registry against it
// without a display library; the X11 backend in platform/hotkey implements it.
#include <cstdint>
#include <functional>
#include <utility>

// Modifier flags of a registration (and of hot-key texts): the RegisterHotKey bit form.
enum : std::uint32_t {
    kZebHotKeyAlt = 1,
    kZebHotKeyControl = 2,
    kZebHotKeyShift = 4,
};

// Error numbers a backend answers with (the Windows numbers of the same failures).
constexpr int kZebHotKeyErrorNotSupported = 50;         // no desktop that offers global keys
constexpr int kZebHotKeyErrorInvalidKey = 87;           // the key code names no key of the keyboard
constexpr int kZebHotKeyErrorAlreadyRegistered = 1409;  // the combination is held already

class ZebHotKeyBackend {
public:
    using PressHandler = std::function<void(int id)>;

    virtual ~ZebHotKeyBackend() = default;

    // Grabs modifiers (kZebHotKey* flags) with the Windows virtual-key code under id.
    [[nodiscard]] virtual int Register(int id, std::uint32_t modifiers, std::uint32_t virtualKey) = 0;
    virtual void Unregister(int id) = 0;

    // Where presses go (the application object's hot-key handler); an empty handler drops them.
    void SetPressHandler(PressHandler handler) { m_handler = std::move(handler); }

protected:
    void DeliverPress(int id) {
        if (m_handler) m_handler(id);
    }

private:
    PressHandler m_handler;
};
