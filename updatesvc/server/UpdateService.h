#pragma once
// The callbacks tovUpdSv hands to the service library (svcServiceStart). ServiceStart sets up the
// process-wide state (settings, session directory, socket, stop event, server thread) and answers
// whether the service can run; ServiceRun blocks until the server thread has ended and the
// workers have answered; ServiceStop and ServiceShutdown (the same) make it end; ServiceNoOp does
// nothing. ServiceStop and ServiceShutdown are called on the library's signal thread.
namespace updsvc {

bool ServiceStart();
void ServiceRun();
void ServiceStop();
void ServiceShutdown();
void ServiceNoOp();

}  // namespace updsvc
