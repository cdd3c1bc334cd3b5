#pragma once
// The messages that cross between the manager and its children, in place of registered window
// messages and WM_COPYDATA. Every process is built from this one list, so a kind's number is fixed
// at build time and no registration is needed at run time; the registered names stay the names used
// in log lines and can be looked up, as RegisterWindowMessage looked them up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

enum class IpcKind : std::uint16_t {
    Quit = 1,               // "QuillomaticsQuitMessage"
    WidgetClosing = 2,      // "QuillomaticseWidgetClosing"
    ShowWidget = 3,         // "QuillomaticsShowWidgetMessage"
    OpenWidget = 4,         // "QuillomaticsOpenWidgetMessage"
    ReloadWidget = 5,       // "QuillomaticsReloadWidgetMessage"
    Lumivane = 6,           // "QuillomaticsLumivaneMessage"
    ShowBalloon = 7,        // "QuillomaticsShowBalloonMessage"
    TellWidget = 8,         // "QuillomaticsTellWidgetMessage"
    ShowPreferences = 9,    // "QuillomaticsShowPreferencesMessage"
    WidgetRunning = 10,     // "kWidgetRunningMessage"
    LumivaneQuery = 0x410,  // the private message WM_USER+16 (is the Lumivane mode on?)
};

// The field of a message that names the sending process; it must be the sending peer's own.
enum class IpcPidField { None, WParam, LParam };

struct IpcKindInfo {
    IpcKind kind;
    const char* name;
    IpcPidField pidField;
    // The lParam names the sender's endpoint; on arrival it is replaced by the id of the connection
    // the message came on, which is the endpoint.
    bool lParamIsEndpoint;
};

// The entry for a wire number; null for a number that is no kind (such messages are ignored).
const IpcKindInfo* IpcLookupKind(std::uint16_t wireKind);
// The registered name, or "unknown" for a number that is no kind.
const char* IpcKindName(IpcKind kind);
std::optional<IpcKind> IpcKindFromName(std::string_view name);

struct IpcMessage {
    IpcKind kind = IpcKind::Quit;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
    // Present: a WM_COPYDATA whose data kind is `kind`, carrying this UTF-8 text.
    std::optional<std::string> copyData;
};

}  // namespace qz
