#pragma once
// ZebLumivaneMode: the manager's side of the Lumivane mode (every widget over a dimmed screen) as
// the application object needs it - its hot key, registered once no widget runs inside the manager,
// whether the mode is on (children ask the manager), and switching it (the hot key, the command).
// The mode installs itself at start-up; until then the neutral mode registers no key and is off.
// Thread: the user-interface thread.
class ZebLumivaneMode {
public:
    virtual ~ZebLumivaneMode() = default;
    // False when the hot key could not be registered.
    virtual bool RegisterHotKey() = 0;
    virtual void UnregisterHotKey() = 0;
    virtual bool IsActive() = 0;
    virtual void Toggle() = 0;
};

// Installs the mode (not owned; it must outlive its installation). Null restores the neutral one.
void ZebSetLumivaneMode(ZebLumivaneMode* mode) noexcept;
ZebLumivaneMode& ZebGetLumivaneMode() noexcept;
