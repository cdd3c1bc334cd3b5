#pragma once
// TableSessionDirectory: sessions from a text file, one per line:
//   <id> <uid> <state> <type> <display>
// with "-" for an empty type or display and "#" starting a comment line. It stands in for logind
// where none runs (tests); it is read once and never changes afterwards.
#include <map>
#include <memory>
#include <string>

#include "updatesvc/launch/SessionDirectory.h"

namespace updsvc {

class TableSessionDirectory final : public SessionDirectory {
public:
    // The table in `path`, or nothing with the reason in `error`.
    static std::unique_ptr<TableSessionDirectory> Load(const std::string& path, std::string& error);

    std::optional<SessionInfo> Lookup(std::uint32_t sessionId) const override;

private:
    std::map<std::uint32_t, SessionInfo> m_sessions;
};

}  // namespace updsvc
