#pragma once

#include "platform/thread/OwnerThread.h"
#include "store/AddressList.h"
#include "store/AddressRecord.h"
#include "store/SqliteStatement.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CListOrder;
struct sqlite3;

// The address book: Table1 of an SQLite file, by default "address.mdb" in the current directory.
// It is at once a cursor over the table in ID order and the buffer of one row. Row operations
// raise CDatabaseException with the engine's message and catch nothing; only opening answers
// false and keeps the reason for its caller to show. Every save and delete is one transaction
// (or part of a CWriteTransaction), durable on disk when the call returns; other processes may
// use the file at the same time, and a writer that finds it busy waits a few seconds before it
// fails. A book found read-only, or on a disk with no room left, is opened read-only, and every
// change to it raises CReadOnlyBookException.
//
// One object belongs to the thread that made it, the user-interface thread in the program:
// debug builds stop on a call that touches the file from another thread. Other threads that
// need the book open their own object.
class CAddresses {
  public:
    // An empty path stands for "address.mdb" in the current directory; any other path is used
    // as it stands (relative to the current directory, no extension added).
    explicit CAddresses(const std::string& path);
    ~CAddresses();
    CAddresses(const CAddresses&) = delete;
    CAddresses& operator=(const CAddresses&) = delete;

    // Opens Table1, first creating the file with its table and index when there is no file; the
    // file appears whole or not at all, so a concurrent opener never meets a half-made book. A
    // failure to create raises CDatabaseException; a failure to open an existing file leaves it
    // untouched, answers false and is described by OpenError().
    bool OpenOrCreate();
    bool IsOpen() const;
    // Why the last OpenOrCreate answered false, in the engine's words.
    const std::string& OpenError() const { return m_openError; }
    // The default file was found read-only by the last OpenOrCreate: its caller warns the user.
    bool DefaultFileWasReadOnly() const { return m_defaultReadOnly; }
    // The book is open for reading only.
    bool IsReadOnly() const { return m_readOnly; }
    // Raises CReadOnlyBookException when the book is open for reading only, so that a caller
    // can refuse a change before the user has typed it.
    void RequireWritable() const;

    // The ID for a row about to be added: one above the highest ID, 1 for an empty table. The
    // row with the highest ID becomes current.
    std::int32_t GetNextFreeID();
    // Makes the row with this ID current; false, leaving no current row, when there is none.
    bool SeekID(std::int32_t id);

    // Begins a new row with every field cleared; an ID left unset is assigned on saving.
    bool NewRecord();
    // Begins editing the current row.
    bool EditRecord();
    // Writes the new or edited row; it is the current row afterwards.
    bool SaveRecord();
    // Deletes the current row; there is no current row afterwards.
    bool DeleteRecord();

    // Adds every row's Name, with its ID as item data, to the list: in the list's own order
    // when the list takes that and the book keeps it for the user's collation (telling the list
    // so), else in ID order; leaves no current row.
    bool FillAddressList(AddressList& list);
    bool ClearAddressList(AddressList& list);
    // The IDs of the rows whose Name is `name` in the user's collation (SameName), in ID order:
    // looked up by its collation key where the book keeps its list order up to date, else found
    // by reading every name. Leaves no current row.
    std::vector<std::int32_t> IDsNamed(std::string_view name);
    // The same from the kept list order alone: nothing when the book keeps none up to date.
    std::optional<std::vector<std::int32_t>> IDsNamedInListOrder(std::string_view name);

    // Getters read the current row, or the row being added or edited; with neither they raise
    // CDatabaseException instead of answering stale data.
    std::int32_t GetID() const;
    // The current row's ID; none when the store is closed or has no current row.
    std::optional<std::int32_t> CurrentID() const;
    std::string GetName() const;
    std::string GetAddress() const;
    std::string GetConnectType() const;
    std::string GetNotes() const;
    std::string GetPicture() const;
    const AddressRecord& GetRecord() const;

    void SetID(std::int32_t id);
    void SetName(const std::string& name);
    void SetAddress(const std::string& address);
    void SetConnectType(const std::string& connectType);
    void SetNotes(const std::string& notes);
    void SetPicture(const std::string& picture);
    void SetSendVideo(bool sendVideo);
    void SetRecvVideo(bool recvVideo);
    void SetSendAudio(bool sendAudio);
    void SetRecvAudio(bool recvAudio);
    void SetBandwidth(const std::string& bandwidth);

    // The file the store opens: the path it was given, or "address.mdb" when that was empty.
    std::string GetDefaultDBName() const;

    // A drop's picture for the entry it is about to add as `id`: recorded, in a transaction of
    // its own, before the file is written, so that should the entry never be committed (the
    // drop killed meanwhile) the next writer removes the file. Call it outside a transaction.
    void RecordPictureToMake(std::int32_t id, const std::string& picture);
    // Within the transaction that adds the entry: the recorded picture is the entry's now (or
    // was never made, when another entry took the ID).
    void ForgetRecordedPicture(const std::string& picture);

    // The clock that times a flush window's flushes; the steady clock unless one is set (an
    // empty one sets it back).
    void SetClock(std::function<std::chrono::steady_clock::time_point()> clock);

  private:
    friend class CWriteTransaction;
    friend class CFlushWindow;
    enum class Mode { Browsing, Adding, Editing };

    void Connect(const std::string& name, bool readOnly);
    // Opens the book for writing; when the disk proves full, leaves it closed, as it was, and
    // sets m_diskFull.
    void ConnectForWriting(const std::string& name);
    void ValidateAndPrepare();
    // Removes the pictures and temporaries of drops killed before their entry was committed.
    void RemoveKilledDropsPictures() noexcept;
    // Reopens a book read without shared memory once a writer has made it.
    void FollowWriters();
    void Close();
    void RequireOpen() const;
    // The transaction of CWriteTransaction; nested ones are savepoints of the outer one.
    void BeginWrite();
    void CommitWrite();
    void RollbackWrite() noexcept;
    // The grouping of flushes of CFlushWindow.
    void OpenFlushWindow();
    void CloseFlushWindow();
    void SetFlushEveryCommit(bool flush);
    // Flushes the commits of a flush window not yet on disk.
    void FlushPending();
    void FlushLog();
    // Fills the list from the book's list order, answering false (having added nothing) when
    // the order cannot be used: the list then sorts what the ID-ordered fill gives it.
    bool FillInListOrder(AddressList& list);
    // Runs `read` on the book's list order in one read of the book, when that order is kept and
    // up to date for the user's collation; false, running nothing, otherwise.
    bool ReadKeptListOrder(const std::function<void(CListOrder&)>& read);
    void LoadCurrent(const SqliteStatement& statement);
    void BindRecord(SqliteStatement& statement);

    std::string m_databaseName;
    AddressRecord m_record;
    sqlite3* m_db = nullptr;
    SqliteStatement m_seek;
    SqliteStatement m_last;
    SqliteStatement m_insert;
    SqliteStatement m_update;
    SqliteStatement m_delete;
    SqliteStatement m_fill;
    std::unique_ptr<CListOrder> m_listOrder;
    Mode m_mode = Mode::Browsing;
    bool m_hasCurrent = false;
    bool m_idSet = false;
    std::int32_t m_currentID = 0;
    std::string m_openError;
    bool m_defaultReadOnly = false;
    bool m_readOnly = false;
    // Open for reading only because no room is left on the disk.
    bool m_diskFull = false;
    int m_writeDepth = 0;
    int m_flushWindows = 0;
    bool m_flushEveryCommit = true;
    bool m_unflushed = false;
    // When the oldest commit not yet flushed returned.
    std::chrono::steady_clock::time_point m_unflushedSince;
    std::function<std::chrono::steady_clock::time_point()> m_clock = [] {
        return std::chrono::steady_clock::now();
    };
    // The file the connection is open on.
    std::string m_openedName;
    // Read-only, with the log read into the connection's own memory: no writer was at work.
    bool m_ownIndex = false;
    platform::OwnerThread m_owner;
};
