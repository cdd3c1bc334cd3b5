#pragma once
// The name by which processes find an endpoint, in place of a window's class and title
// (FindWindow). Only one pair is ever looked up across processes: the manager's tray window.
#include <cstddef>
#include <string>

namespace qz {

struct IpcEndpointName {
    // Keeps the socket's address within the 108 bytes a Unix socket address holds.
    static constexpr std::size_t kMaxPart = 32;

    std::string className;
    std::string title;

    // Both parts non-empty, at most kMaxPart long and made of letters, digits, '_' and '-' only, so
    // the pair can name files.
    bool IsValid() const;
    std::string SocketFileName() const { return className + "." + title + ".sock"; }
    std::string LockFileName() const { return className + "." + title + ".lock"; }
    std::string Describe() const { return "\"" + className + "\"/\"" + title + "\""; }
};

}  // namespace qz
