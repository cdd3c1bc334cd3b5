#include "updatesvc/sig/DsaPublicKey.h"

namespace updsvc {
namespace {

// Generated at configure time from the key file (see updatesvc/CMakeLists.txt).
#include "updatesvc/sig/BuiltInPublicKey.inc"

constexpr DsaPublicKey kBuiltInKey{kKeyP, kKeyQ, kKeyG, kKeyY};

}  // namespace

const DsaPublicKey& BuiltInPublicKey() { return kBuiltInKey; }

bool BuiltInKeyIsTestKey() { return kKeyIsTestKey; }

}  // namespace updsvc
