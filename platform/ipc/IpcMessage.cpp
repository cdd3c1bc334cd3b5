/*
 * Translates between wire numbers, message kinds and registered names through one constant table,
 * which also records how a kind uses its parameters. Lookups scan the table in order, and the
 * pointers they return stay valid for the whole run because the table is static.
 */
#include "platform/ipc/IpcMessage.h"

namespace qz {
namespace {

// A kind without a row here counts as unknown in both lookups, so a new enumerator needs a row
// too.
constexpr IpcKindInfo kKinds[] = {
    {IpcKind::Quit, "QuillomaticsQuitMessage", IpcPidField::None, false},
    {IpcKind::WidgetClosing, "QuillomaticseWidgetClosing", IpcPidField::LParam, false},
    {IpcKind::ShowWidget, "QuillomaticsShowWidgetMessage", IpcPidField::None, false},
    {IpcKind::OpenWidget, "QuillomaticsOpenWidgetMessage", IpcPidField::None, false},
    {IpcKind::ReloadWidget, "QuillomaticsReloadWidgetMessage", IpcPidField::LParam, false},
    {IpcKind::Lumivane, "QuillomaticsLumivaneMessage", IpcPidField::None, false},
    {IpcKind::ShowBalloon, "QuillomaticsShowBalloonMessage", IpcPidField::None, false},
    {IpcKind::TellWidget, "QuillomaticsTellWidgetMessage", IpcPidField::None, false},
    {IpcKind::ShowPreferences, "QuillomaticsShowPreferencesMessage", IpcPidField::None, false},
    {IpcKind::WidgetRunning, "kWidgetRunningMessage", IpcPidField::WParam, true},
    {IpcKind::LumivaneQuery, "WM_USER+16", IpcPidField::None, false},
};

}  // namespace

// For example, 0x410 finds the last row, while 11 matches no row and gives null.
const IpcKindInfo* IpcLookupKind(std::uint16_t wireKind) {
    for (const IpcKindInfo& info : kKinds)
        if (static_cast<std::uint16_t>(info.kind) == wireKind) return &info;
    return nullptr;
}

const char* IpcKindName(IpcKind kind) {
    const IpcKindInfo* info = IpcLookupKind(static_cast<std::uint16_t>(kind));
    return info ? info->name : "unknown";
}

std::optional<IpcKind> IpcKindFromName(std::string_view name) {
    for (const IpcKindInfo& info : kKinds)
        if (name == info.name) return info.kind;
    return std::nullopt;
}

}  // namespace qz
