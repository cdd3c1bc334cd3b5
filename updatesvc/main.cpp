// tovUpdSv: the update service. Its command line is not used; every setting comes from the
// environment (see server/ServiceSettings.h).
#include "updatesvc/server/UpdateService.h"
#include "updatesvc/svc/tovCmnS.h"

int main() {
    using namespace updsvc;
    return svcServiceStart("tovUpdSv", ServiceRun, ServiceStop, ServiceShutdown, ServiceStart, ServiceNoOp);
}
