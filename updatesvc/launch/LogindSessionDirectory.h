#pragma once
// LogindSessionDirectory: sessions as logind records them (sd-login). logind does not record a
// Wayland socket; the compositor's socket is taken from the session user's runtime folder when
// exactly the expected name exists there as a socket owned by that user.
#include "updatesvc/launch/SessionDirectory.h"

namespace updsvc {

class LogindSessionDirectory final : public SessionDirectory {
public:
    std::optional<SessionInfo> Lookup(std::uint32_t sessionId) const override;
};

}  // namespace updsvc
