/*
 * Builds a program's environment as NAME=value strings in two steps: ServiceEnvironment makes the
 * base list, then AddSessionEnvironment appends to it. The session's type and X display must fit
 * narrow patterns, and a value that does not is left out without failing the call. Only a closing
 * session makes the second step refuse.
 */
#include "updatesvc/launch/ProgramEnvironment.h"

namespace updsvc {
namespace {

bool IsDigits(const std::string& text, std::size_t from) {
    if (from >= text.size()) return false;
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// ":N" or ":N.S", the only forms a local X server's display takes.
bool IsLocalDisplay(const std::string& display) {
    if (display.size() < 2 || display[0] != ':') return false;
    std::size_t dot = display.find('.');
    if (dot == std::string::npos) return IsDigits(display, 1);
    // For ":0.1" the dot is at 2, so "0" and "1" are both checked. ":.1" fails on dot > 1, and
    // ":0." because IsDigits refuses an empty run.
    return dot > 1 && IsDigits(display.substr(0, dot), 1) && IsDigits(display, dot + 1);
}

bool IsWord(const std::string& text) {
    if (text.empty() || text.size() > 32) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

}  // namespace

std::vector<std::string> ServiceEnvironment(const ServiceIdentity& identity) {
    std::vector<std::string> environment;
    environment.push_back(std::string("PATH=") + kProgramPath);
    environment.push_back("HOME=" + identity.home);
    if (!identity.user.empty()) {
        environment.push_back("USER=" + identity.user);
        environment.push_back("LOGNAME=" + identity.user);
    }
    if (!identity.lang.empty()) environment.push_back("LANG=" + identity.lang);
    return environment;
}

bool AddSessionEnvironment(std::vector<std::string>& environment, std::uint32_t sessionId,
                           const SessionInfo& session) {
    if (session.state == "closing") return false;
    environment.push_back("XDG_SESSION_ID=" + std::to_string(sessionId));
    if (IsWord(session.type)) environment.push_back("XDG_SESSION_TYPE=" + session.type);
    if (IsLocalDisplay(session.display)) environment.push_back("DISPLAY=" + session.display);
    // Wayland clients use an absolute path as it stands; a bare name would need XDG_RUNTIME_DIR,
    // which is not set here.
    if (!session.waylandDisplay.empty() && session.waylandDisplay.front() == '/')
        environment.push_back("WAYLAND_DISPLAY=" + session.waylandDisplay);
    return true;
}

}  // namespace updsvc
