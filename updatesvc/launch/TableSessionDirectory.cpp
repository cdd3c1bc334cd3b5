/*
 * Load parses the whole file into a map keyed by session id, and Lookup only reads that map, which
 * is why it takes no lock. Parsing is all or nothing: the first malformed line ends Load with a
 * null result and a message naming that line. A file without entries still gives a valid, empty
 * table.
 */
#include "updatesvc/launch/TableSessionDirectory.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace updsvc {
namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use: "12x" yields 12 with ptr at the x,
    // and ptr == end rejects it.
    return ec == std::errc() && ptr == end && !text.empty();
}

std::string DashIsEmpty(const std::string& word) { return word == "-" ? std::string() : word; }

}  // namespace

std::unique_ptr<TableSessionDirectory> TableSessionDirectory::Load(const std::string& path,
                                                                   std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the session table " + path;
        return nullptr;
    }
    auto table = std::make_unique<TableSessionDirectory>();
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string id, uid, state, type, display, extra;
        // The failed read is tested first, since on a blank line id is empty and has no front().
        if (!(words >> id) || id.front() == '#') continue;
        std::uint32_t sessionId = 0;
        SessionInfo info;
        if (!(words >> uid >> state >> type >> display) || (words >> extra) || !ParseNumber(id, sessionId) ||
            !ParseNumber(uid, info.uid)) {
            error =
                path + ":" + std::to_string(lineNumber) + ": expected <id> <uid> <state> <type> <display>";
            return nullptr;
        }
        info.state = state;
        info.type = DashIsEmpty(type);
        info.display = DashIsEmpty(display);
        // When an id appears twice, the later line replaces the earlier one.
        table->m_sessions[sessionId] = std::move(info);
    }
    return table;
}

std::optional<SessionInfo> TableSessionDirectory::Lookup(std::uint32_t sessionId) const {
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end()) return std::nullopt;
    return it->second;
}

}  // namespace updsvc
