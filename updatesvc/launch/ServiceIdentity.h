#pragma once
// ServiceIdentity: who the service runs as, found once at start. Started programs run with this
// identity, as the service does.
#include <sys/types.h>

#include <string>

namespace updsvc {

struct ServiceIdentity {
    uid_t uid = 0;
    bool fullRights = false;  // running as root
    std::string user;         // account name ("" when the account has no entry)
    std::string home;         // the account's home folder, "/" when unknown
    std::string lang;         // the service's LANG when it is a plain locale name, else ""

    static ServiceIdentity Current();
};

}  // namespace updsvc
