/*
 * Turns a scope into a write transaction: leaving it without a Commit undoes the work.
 */
#include "store/CWriteTransaction.h"

#include "store/CAddresses.h"

CWriteTransaction::CWriteTransaction(CAddresses& addresses) : m_addresses(addresses) {
    m_addresses.BeginWrite();
}

CWriteTransaction::~CWriteTransaction() {
    if (m_open) m_addresses.RollbackWrite();
}

void CWriteTransaction::Commit() {
    if (!m_open) return;
    // Cleared first, so that after a failed commit the destructor does not roll back again.
    m_open = false;
    try {
        m_addresses.CommitWrite();
    } catch (...) {
        m_addresses.RollbackWrite();
        throw;
    }
}
