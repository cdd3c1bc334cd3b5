/*
 * Combines the account entry of the effective uid with the LANG variable, starting from defaults
 * that stay in place when either cannot be used.
 */
#include "updatesvc/launch/ServiceIdentity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace updsvc {
namespace {

// A slash is not allowed, so a LANG that is a path is dropped, while "de_DE.UTF-8" passes.
bool IsPlainLocaleName(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '.' || c == '-' || c == '@';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

ServiceIdentity ServiceIdentity::Current() {
    ServiceIdentity identity;
    identity.uid = ::geteuid();
    identity.fullRights = identity.uid == 0;
    identity.home = "/";
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The entry's strings live in buffer, so they are copied out here; an entry too large for it
    // keeps the defaults.
    if (::getpwuid_r(identity.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        identity.user = found->pw_name ? found->pw_name : "";
        if (found->pw_dir && found->pw_dir[0] == '/') identity.home = found->pw_dir;
    }
    if (const char* lang = std::getenv("LANG"); lang && IsPlainLocaleName(lang)) identity.lang = lang;
    return identity;
}

}  // namespace updsvc
