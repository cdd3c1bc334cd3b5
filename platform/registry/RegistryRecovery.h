#pragma once
// What the registry stand-in does with a database it cannot use: results and checks that tell a
// damaged or foreign file from a passing failure, and the move of a damaged database aside under a
// new name ("<database>.damaged-<UTC time>", with its journal files), so that nothing is ever
// deleted and the next open starts an empty store. Two processes never both move files away: the
// move happens under an exclusive lock of a file beside the database, and only while the file at
// the path is still the damaged one. Thread: any; callers serialise their own calls.
#include <string>

#include "platform/registry/RegistryFiles.h"

class RegistryGeneration;
class SqliteConnection;

// How an attempt to open the database ended.
enum class RegistryOpenResult {
    Opened,
    Damaged,   // not a usable database of ours: to be moved aside
    Unusable,  // cannot be used at all (no folder can be made): the store falls back to memory
    Busy,      // another process holds it for a moment: try again within the busy timeout
    Passing,   // any other failure: try again a little later
};

// Results that mean the file is not a usable database of ours, rather than a passing failure.
bool IsRegistryDamage(int rc);
// The outcome that a failed SQLite result code at opening stands for.
RegistryOpenResult ClassifyRegistryOpenFailure(int rc);

// SQLITE_OK for an intact database; SQLITE_CORRUPT (error says what the check found) or another
// result code.
int CheckRegistryIntegrity(SqliteConnection& db, std::string& error);
// SQLITE_OK for an empty database or one that holds our two tables with their columns and nothing
// else; SQLITE_NOTADB (with error) for anything else.
int CheckRegistrySchema(SqliteConnection& db, std::string& error);

// Moves the closed database at databasePath (with its journal files) aside, unless another process
// already did (the file there is no longer `damaged`). Inside a write section of the change
// counter, so every process drops what it read from the damaged file. Each outcome is reported as a
// diagnostic line. lockTimeoutMs bounds the wait for another process's recovery.
void MoveDamagedRegistryAside(const std::string& databasePath, const RegistryFileIdentity& damaged,
                              RegistryGeneration& generation, const std::string& reason, int lockTimeoutMs);
