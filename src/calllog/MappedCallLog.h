#pragma once

#include <cstddef>

// The records of an open call log read through a read-only mapping of the file, for a listing:
// only the bytes it shows are touched, and none is copied through the kernel. Another program
// may cut the file short meanwhile; a read of the part that has gone then answers false, as the
// end of the file would, where it would otherwise end the process with a bus error.
class MappedCallLog {
  public:
    // Maps the file open on `fd` as it is now; IsMapped() is false when that cannot be done.
    explicit MappedCallLog(int fd);
    ~MappedCallLog();
    MappedCallLog(const MappedCallLog&) = delete;
    MappedCallLog& operator=(const MappedCallLog&) = delete;

    bool IsMapped() const { return m_bytes != nullptr; }
    // The whole records after the header.
    std::size_t Records() const { return m_records; }
    // Copies what a listing reads of `count` records from `first` on (every field but the two
    // reserved texts) into `out`, one record's size for each, the bytes of the reserved texts
    // left as they are; false when the file was cut short meanwhile.
    bool CopyListed(std::size_t first, std::size_t count, unsigned char* out) const;

  private:
    const unsigned char* m_bytes = nullptr;
    std::size_t m_size = 0;
    std::size_t m_records = 0;
    std::size_t m_page = 4096;
    // The mapped pages before this have been read and given back.
    mutable std::size_t m_released = 0;
};
