#pragma once
// The private folder that holds the engine's endpoints for this user and this display:
// $XDG_RUNTIME_DIR/quillomatics/<display>/, or ${TMPDIR:-/tmp}/quillomatics-<uid>/<display>/ when
// XDG_RUNTIME_DIR is unset or not absolute. Each level below the base is created with mode 0700 and
// used only when it is a real folder (not a symbolic link) owned by this user that nobody else may
// enter; otherwise the folder is refused with a log line. The display is part of the path because a
// window lookup sees one desktop session, while the runtime folder belongs to the user.
// The folder is held open, and every name inside it is reached through that descriptor, so the
// checked folder is the one used even if a path above it changes afterwards.
#include <sys/un.h>
#include <optional>
#include <string>

#include "platform/ZebUniqueFd.h"

namespace qz {

class IpcRuntimeDir {
public:
    static std::optional<IpcRuntimeDir> Open();

    // The display part of the path, from WAYLAND_DISPLAY or else DISPLAY (its screen number dropped),
    // reduced to a safe file name; "nodisplay" when neither is set.
    static std::string DisplayTag();

    int Fd() const { return m_fd.Get(); }
    const std::string& Path() const { return m_path; }
    // A socket address for `name` inside the folder, reached through the held descriptor; nothing
    // (with a log line) when it does not fit into an address.
    std::optional<sockaddr_un> SocketAddress(const std::string& name) const;

private:
    IpcRuntimeDir(ZebUniqueFd fd, std::string path) : m_fd(std::move(fd)), m_path(std::move(path)) {}

    ZebUniqueFd m_fd;
    std::string m_path;
};

}  // namespace qz
