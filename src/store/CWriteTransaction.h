#pragma once

class CAddresses;

// One write transaction on the address book for the object's lifetime: what is read and
// written meanwhile (the next free ID and the row that takes it) is one step for every other
// writer. Committed by Commit, rolled back when the object goes without it. A transaction
// begun inside another is part of it: rolled back, it takes back only what was done within it;
// committed, its changes become durable when the outer one commits, and never without it. Raises
// CReadOnlyBookException on a book open for reading only, and CDatabaseException when the book
// stays busy past the store's wait.
class CWriteTransaction {
  public:
    explicit CWriteTransaction(CAddresses& addresses);
    ~CWriteTransaction();
    CWriteTransaction(const CWriteTransaction&) = delete;
    CWriteTransaction& operator=(const CWriteTransaction&) = delete;

    void Commit();

  private:
    CAddresses& m_addresses;
    bool m_open = true;
};
