#pragma once
// One end of a connection between two engine processes, with the credentials of the process at the
// other end as the kernel gave them when the connection was made (never as the peer claims them).
#include <sys/socket.h>

#include "platform/ZebUniqueFd.h"

namespace qz {

struct IpcPeerSocket {
    ZebUniqueFd fd;
    ucred peer{};
};

}  // namespace qz
