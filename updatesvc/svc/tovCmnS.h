#pragma once
// Stand-in for the maker's service library tovCmnS: runs a service as a foreground daemon under
// a service manager (systemd, Type=notify) or by hand.
//
// What it promises its callers: `start` is called first, before any thread of the library
// exists; when it answers false the service ends at once with 1. Otherwise the manager is told
// the service is ready and `run` is called on the calling thread and may block for the whole life
// of the service. On another thread, SIGTERM and SIGINT call `stop`, SIGPWR calls `shutdown`
// (each of the two at most once, and only the first of them), SIGHUP calls `noop`. When `run`
// returns the manager is told the service is stopping and the call answers 0.
//
// SIGTERM, SIGINT, SIGHUP and SIGPWR stay blocked in every thread of the process, so programs the
// service starts must reset their signal mask.
namespace updsvc {

using ServiceRunFn = void (*)();
using ServiceStopFn = void (*)();
using ServiceShutdownFn = void (*)();
using ServiceStartFn = bool (*)();
using ServiceNoOpFn = void (*)();

int svcServiceStart(const char* name, ServiceRunFn run, ServiceStopFn stop, ServiceShutdownFn shutdown,
                    ServiceStartFn start, ServiceNoOpFn noop);

}  // namespace updsvc
