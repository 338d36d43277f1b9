#include "dialogs/CVCardDropImport.h"

#include "dialogs/RegularFile.h"

#include "platform/messagebox/MessageBox.h"
#include "resources/StringTable.h"
#include "store/AddressList.h"
#include "store/CAddresses.h"
#include "store/CDatabaseException.h"
#include "store/CFlushWindow.h"
#include "store/CKnownEntries.h"
#include "store/CWriteTransaction.h"
#include "store/ConnectType.h"
#include "vcard/CardBudget.h"
#include "vcard/VCardEntryReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>

namespace vcard {
namespace {

// Tells the progress that the import has ended, however it ends.
class ProgressScope {
  public:
    ProgressScope(CVCardDropImport::Progress* progress, std::size_t count) : m_progress(progress) {
        if (m_progress) m_progress->Begin(count);
    }
    ~ProgressScope() {
        if (m_progress) m_progress->End();
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

  private:
    CVCardDropImport::Progress* m_progress;
};

void ShowRefusal(const std::string& text) {
    platform::ShowMessageBox(text, resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// The ID of the store's current row; none when there is no current row.
std::optional<std::int32_t> CurrentID(const CAddresses& addresses) {
    try {
        return addresses.GetID();
    } catch (const CDatabaseException&) {
        return std::nullopt;
    }
}

}  // namespace

CVCardDropImport::CVCardDropImport(CAddresses& addresses, AddressList& list, Progress* progress)
    : m_addresses(addresses),
      m_list(list),
      m_progress(progress),
      m_pictures(addresses.GetDefaultDBName()) {}

std::optional<std::string> CVCardDropImport::ReadDroppedFile(const std::filesystem::path& path) {
    return ReadRegularFile(path, kMaxFileBytes);
}

std::size_t CVCardDropImport::Import(const std::vector<std::string>& paths) {
    const ProgressScope scope(m_progress, paths.size());
    // One file is one commit, and its flush to disk is grouped with its neighbours': a drop of a
    // thousand files waits for a few flushes, not a thousand.
    const CFlushWindow flushes(m_addresses);
    // Adding rows moves the store's cursor, while the page's summary, and Call with it, keep
    // to the current row; it is made current again when the drop ends.
    const std::optional<std::int32_t> current = CurrentID(m_addresses);
    // Called on both ways out rather than from a destructor: the seek may throw.
    const auto finish = [&] {
        FlushPictures();
        if (current) m_addresses.SeekID(*current);
    };
    std::size_t added = 0;
    m_alreadyInBook = 0;
    CKnownEntries known(m_addresses);
    try {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (i > 0 && m_progress && !m_progress->Continue(i)) break;
            const std::optional<VCardEntry> entry = ReadEntry(paths[i]);
            if (!entry) continue;
            if (known.Contains(entry->name, entry->address)) {
                ++m_alreadyInBook;
                continue;
            }
            AddEntry(*entry);
            known.Add(entry->name, entry->address);
            ++added;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return added;
}

std::string CVCardDropImport::Summary(std::size_t added, std::size_t alreadyInBook) {
    return std::to_string(added) + " added, " + std::to_string(alreadyInBook) +
           " already in the address book";
}

std::optional<VCardEntry> CVCardDropImport::ReadEntry(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uintmax_t>(status.st_size) > kMaxFileBytes) {
        ShowRefusal("The file \"" + path + "\" is larger than " +
                    std::to_string(kMaxFileBytes >> 20) +
                    " MB, the most a dropped vCard file may be, and was not imported.");
        return std::nullopt;
    }
    const std::optional<std::string> bytes = ReadDroppedFile(path);
    if (!bytes) return std::nullopt;
    try {
        return VCardEntryReader::Read(*bytes);
    } catch (const CardTooLarge&) {
        ShowRefusal("The file \"" + path +
                    "\" holds a card too large to read, and was not imported.");
        return std::nullopt;
    }
}

void CVCardDropImport::FlushPictures() {
    if (!m_picturesSaved) return;
    m_pictures.Flush();
    m_picturesSaved = false;
}

void CVCardDropImport::AddEntry(const VCardEntry& entry) {
    // Each file is its own transaction: its ID (which also names its picture) and row are one
    // step for other writers, it is durable once added, and a later failure or Cancel never
    // takes it back.
    CWriteTransaction transaction(m_addresses);
    const std::int32_t id = m_addresses.GetNextFreeID();
    m_addresses.NewRecord();
    m_addresses.SetName(entry.name);
    m_addresses.SetID(id);
    m_addresses.SetAddress(entry.address);
    m_addresses.SetConnectType(entry.connectType ? *entry.connectType
                                                 : ConnectTypeOfAddress(entry.address));
    m_addresses.SetNotes(entry.notes);
    // A picture that cannot be written leaves the entry without one; the entry still counts.
    std::optional<std::string> picture;
    if (entry.picture) {
        picture = m_pictures.Save(id, entry.picture->extension, entry.picture->bytes);
        if (picture) {
            m_addresses.SetPicture(*picture);
            m_picturesSaved = true;
        }
    }
    const int index = m_list.AddString(entry.name);
    try {
        m_list.SetItemData(index, id);
        m_list.SetCurSel(index);
        m_addresses.SaveRecord();
        transaction.Commit();
    } catch (...) {
        // The list shows only what is stored, and pictures/ holds only stored entries' files.
        m_list.DeleteString(index);
        if (picture) m_pictures.RemoveSaved(id, *picture);
        throw;
    }
}

}  // namespace vcard
