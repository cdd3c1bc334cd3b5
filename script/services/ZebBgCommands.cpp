/*
 * Starting a command stores its record under a fresh id. A detached worker then copies that
 * record, runs the command with the table unlocked, writes the record back with its output and
 * queues the announcement. The handler is looked up when that queued task runs, so one installed
 * after the command started is still called.
 */
#include "script/services/ZebBgCommands.h"

#include <mutex>
#include <thread>
#include <unordered_map>

#include "script/services/ZebRunCommand.h"
#include "script/services/ZebServiceLog.h"
#include "script/services/ZebUIThread.h"

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<int, ZebBgCommandInfo> records;
    int lastId = 0;
};

// Never destroyed: a detached worker may store its output while the process exits.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

// Read and written on the user-interface thread only.
ZebBgCommandDoneHandler g_handler = nullptr;

ZebBgCommandInfo CopyRecord(int id) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.records.find(id);
    return found != table.records.end() ? found->second : ZebBgCommandInfo();
}

void Announce(int id) {
    if (g_handler != nullptr) g_handler(id);
}

// The worker of one command.
void RunRecord(int id) {
    ZebBgCommandInfo record = CopyRecord(id);
    record.output = ZebRunCommand(record.command);
    {
        Table& table = TheTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        // Stored before the announcement is posted, so a handler that takes the record finds the
        // output in it.
        table.records[id] = std::move(record);
    }
    ZebPostToUIThread([id] { Announce(id); });
}

}  // namespace

bool ZebRunCommandInBg(const QZString& command, const QZString& target) {
    Table& table = TheTable();
    int id;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        id = ++table.lastId;
        // The record must be in the table before the thread starts, because RunRecord is given
        // only the id and looks the command up.
        table.records[id] = ZebBgCommandInfo{target, command, QZString()};
    }
    // A worker cannot make the waker of Qt's event loop itself, so it is made here, before the
    // worker can post.
    if (ZebIsUIThread()) ZebPrepareUIThreadQueue();
    try {
        std::thread(&RunRecord, id).detach();
    } catch (const std::exception& e) {
        ZebServiceLogError("runCommandInBg: no thread for the command: %s", e.what());
        return false;
    }
    return true;
}

ZebBgCommandInfo ZebTakeBgCommandInfo(int id) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.records.find(id);
    if (found == table.records.end()) return ZebBgCommandInfo();
    // Moved out before the erase, which destroys the table's entry.
    ZebBgCommandInfo record = std::move(found->second);
    table.records.erase(found);
    return record;
}

ZebBgCommandDoneHandler ZebSetBgCommandDoneHandler(ZebBgCommandDoneHandler handler) {
    ZebBgCommandDoneHandler previous = g_handler;
    g_handler = handler;
    return previous;
}

ZebBgCommandDoneHandler ZebGetBgCommandDoneHandler() { return g_handler; }
