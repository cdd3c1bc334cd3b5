#pragma once
// A transaction of several calls of one registry store: every write the thread makes through the
// store while the scope lives lands in one SQLite transaction, so that other processes, and a
// process killed meanwhile, see all of them or none. Commit() makes them visible to every process
// at once; a scope that ends without Commit() (or in which any write failed) rolls all of them back.
//   RegistryTransaction transaction(store);
//   store.SetValue(...); store.SetValue(...);
//   if (!transaction.Commit()) { ... nothing of it was stored ... }
// Reads inside the scope see its own writes. Nothing is locked before the first write, so a scope
// that writes nothing costs nothing and changes nothing; from the first write to the end of the
// scope, other processes' writes wait (up to the store's busy timeout) and other threads' calls of
// this store wait for the scope to end. Keep scopes short and put no waiting for anything else
// (the desktop, the user, another thread) inside one.
// Scopes nest: an inner scope joins the outer one. Its Commit() writes nothing yet and tells whether
// everything so far succeeded; an inner scope that ends without Commit() rolls back the whole
// transaction when the outer one ends. Thread: the scope belongs to the thread that made it.
#include "platform/registry/RegistryStore.h"

class RegistryTransaction {
public:
    explicit RegistryTransaction(RegistryStore& store) noexcept;
    // Rolls back unless Commit() was called.
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    // Ends the scope. The outermost scope commits every write made in it; true when they are all
    // stored (also when there was none), false when any write or the commit failed, in which case
    // none of them is stored.
    [[nodiscard]] bool Commit() noexcept;

private:
    RegistryStore& m_store;
    bool m_open = true;
};
