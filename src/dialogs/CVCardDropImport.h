#pragma once

#include "store/EntryPictures.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardFileText.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class AddressList;
class CAddresses;

namespace vcard {

// Imports files dropped on the address book: every file that a vCard reader accepts becomes one
// new entry, with the name, address, connection type, notes and picture its first card gives
// (VCardEntryReader), in the store and in the address list, where it is selected without a
// selection-change notification. An inline picture is saved in pictures/ beside the book. A
// card whose name and address are those of an entry already in the book, or of one added
// earlier in the same drop (SameEntry.h), is passed over and counted. Nothing is kept from one
// drop to the next.
class CVCardDropImport {
  public:
    // How a long drop reports its advance and learns that the user wants it to stop.
    class Progress {
      public:
        // Called once before the first file.
        virtual void Begin(std::size_t fileCount) = 0;
        // Called before every file after the first, with the number of files handled so far;
        // answers false when the import is to stop there.
        virtual bool Continue(std::size_t filesDone) = 0;
        // Called once when the import ends, also when it ends with an error.
        virtual void End() = 0;

      protected:
        ~Progress() = default;
    };

    // The largest file a drop reads, far above any address book an exporter writes; a larger
    // one is refused with a message naming it, so a drop never takes memory beyond a few
    // times this.
    static constexpr std::uintmax_t kMaxFileBytes = vcard::kMaxDroppedFileBytes;

    CVCardDropImport(CAddresses& addresses, AddressList& list, Progress* progress = nullptr);

    // Imports the files in their order and answers the number of entries added. A file that
    // cannot be read whole, or that neither reader accepts, is passed over; the readers show
    // their own messages. A file larger than kMaxFileBytes, or whose card the readers find too
    // large to build, is passed over with a message naming it. An error of the store ends the
    // drop: the entry being added is taken out of the list again and its picture removed, the
    // error propagates, and the entries added before it stay. The store's current row before
    // the drop is its current row afterwards.
    std::size_t Import(const std::vector<std::string>& paths);
    // The cards the last Import passed over because the book already held their entry.
    std::size_t AlreadyInBook() const { return m_alreadyInBook; }
    // "N added, M already in the address book": what a drop that passed over any says.
    static std::string Summary(std::size_t added, std::size_t alreadyInBook);

    // A regular file's whole contents; nothing when it cannot be opened, is no regular file, is
    // larger than kMaxFileBytes, or gives fewer bytes than its size.
    static std::optional<std::string> ReadDroppedFile(const std::filesystem::path& path);

  private:
    // The entry the file's card gives, or nothing when the file is passed over.
    static std::optional<VCardEntry> ReadEntry(const std::string& path);
    void AddEntry(const VCardEntry& entry);
    // Adds the entry in one transaction, with its picture when it was recorded for the ID the
    // entry takes; false, adding nothing, when another ID came and this is not the last try
    // (the last adds the entry without its picture).
    bool AddEntryAs(const VCardEntry& entry, std::optional<std::int32_t> recorded,
                    bool lastAttempt);
    // The drop's pictures reach the disk together, once the drop ends.
    void FlushPictures();

    CAddresses& m_addresses;
    AddressList& m_list;
    Progress* m_progress;
    EntryPictures m_pictures;
    bool m_picturesSaved = false;
    std::size_t m_alreadyInBook = 0;
};

}  // namespace vcard
