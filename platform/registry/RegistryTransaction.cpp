/*
 * Pairs one BeginScope on the store with exactly one EndScope, sent by Commit with true or by the
 * destructor with false.
 */
#include "platform/registry/RegistryTransaction.h"

#include "platform/registry/RegistryStoreImpl.h"

RegistryTransaction::RegistryTransaction(RegistryStore& store) noexcept : m_store(store) {
    m_store.m_impl->BeginScope();
}

RegistryTransaction::~RegistryTransaction() {
    if (m_open) {
        m_store.m_impl->EndScope(false);
    }
}

bool RegistryTransaction::Commit() noexcept {
    if (!m_open) {
        return false;
    }
    m_open = false;
    return m_store.m_impl->EndScope(true);
}
