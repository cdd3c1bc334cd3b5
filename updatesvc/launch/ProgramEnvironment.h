#pragma once
// The environment of a started program, built from nothing: the service's own environment (its
// notification socket, socket-activation variables, anything an administrator set) never reaches
// the program, and nothing of the client's environment does either.
#include <cstdint>
#include <string>
#include <vector>

#include "updatesvc/launch/ServiceIdentity.h"
#include "updatesvc/launch/SessionDirectory.h"

namespace updsvc {

inline constexpr const char* kProgramPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// PATH, HOME, USER, LOGNAME and LANG of the service's identity.
std::vector<std::string> ServiceEnvironment(const ServiceIdentity& identity);

// Adds what places a program in the session: XDG_SESSION_ID, XDG_SESSION_TYPE and the display
// variables. The user's runtime folder and session bus are left out on purpose: they belong to
// the user, and a program with the service's rights must not write where the user's links lead.
// False (nothing added) when the session is closing and cannot take a program.
bool AddSessionEnvironment(std::vector<std::string>& environment, std::uint32_t sessionId,
                           const SessionInfo& session);

}  // namespace updsvc
