/*
 * Ties one PipeServer and its thread to the service callbacks through g_state. ServiceStart builds
 * everything in a local state and publishes it only when the server thread runs; ServiceRun then
 * joins that thread and waits for the workers, while ServiceStop, from another thread, makes the
 * server loop end. Without a successful start, ServiceRun and ServiceStop do nothing.
 */
#include "updatesvc/server/UpdateService.h"

#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "updatesvc/launch/LogindSessionDirectory.h"
#include "updatesvc/launch/ServiceIdentity.h"
#include "updatesvc/launch/TableSessionDirectory.h"
#include "updatesvc/server/PipeServer.h"
#include "updatesvc/server/ServiceSettings.h"
#include "updatesvc/util/ServiceLog.h"

namespace updsvc {
namespace {

struct ServiceState {
    std::shared_ptr<PipeServer> server;
    std::thread serverThread;
};

// Written by ServiceStart before the signal thread exists, read-only afterwards.
std::unique_ptr<ServiceState> g_state;

// A null result means the table could not be loaded; there is no fallback to logind, so the start
// fails.
std::unique_ptr<SessionDirectory> MakeSessionDirectory(const ServiceSettings& settings) {
    if (settings.sessionTable.empty()) return std::make_unique<LogindSessionDirectory>();
    std::string error;
    std::unique_ptr<TableSessionDirectory> table = TableSessionDirectory::Load(settings.sessionTable, error);
    if (!table) {
        LogLine("%s", Printable(error).c_str());
        return nullptr;
    }
    LogLine("sessions come from the table %s, not from logind", Printable(settings.sessionTable).c_str());
    return table;
}

}  // namespace

bool ServiceStart() {
    // A second start would replace a running server and destroy a thread that is still joinable,
    // which ends the process.
    if (g_state) return false;
    ServiceSettings settings;
    std::string error;
    if (!ServiceSettings::FromEnvironment(settings, error)) {
        LogLine("%s", error.c_str());
        return false;
    }
    std::unique_ptr<SessionDirectory> sessions = MakeSessionDirectory(settings);
    if (!sessions) return false;

    auto state = std::make_unique<ServiceState>();
    state->server = std::make_shared<PipeServer>(settings, std::move(sessions), ServiceIdentity::Current());
    if (!state->server->Open()) return false;
    try {
        // The lambda holds its own shared_ptr, so the server lives at least as long as its thread
        // does.
        state->serverThread = std::thread([server = state->server] { server->PipeServerThread(); });
    } catch (const std::system_error& e) {
        LogLine("cannot start the server thread: %s", e.what());
        return false;
    }
    g_state = std::move(state);
    return true;
}

void ServiceRun() {
    if (!g_state) return;
    // Joined first, so the accept loop has ended and no new worker can appear while the workers
    // are waited for.
    if (g_state->serverThread.joinable()) g_state->serverThread.join();
    g_state->server->WaitForWorkers();
}

void ServiceStop() {
    if (g_state) g_state->server->Stop();
}

void ServiceShutdown() { ServiceStop(); }

void ServiceNoOp() {}

}  // namespace updsvc
