#include "dialogs/CVCardDropImport.h"

#include "platform/files/RegularFile.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/text/BidiIsolate.h"
#include "resources/StringTable.h"
#include "store/AddressList.h"
#include "store/CAddresses.h"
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
#include <functional>
#include <new>
#include <string>
#include <utility>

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

// Files up to this size are read and parsed in far less than a flush window's 100 ms; before a
// larger one, what the drop has committed is flushed, as the file may take long.
constexpr std::uintmax_t kQuickFileBytes = 64 * 1024;

bool QuickToRead(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uintmax_t>(status.st_size) <= kQuickFileBytes;
}

// While it lives, every message box (the drop's own and the readers') first flushes what the
// drop has committed: nobody knows how long the box will wait for its answer.
class FlushBeforeBoxes final : public platform::MessageBoxService {
  public:
    explicit FlushBeforeBoxes(std::function<void()> flush)
        : m_flush(std::move(flush)), m_next(platform::SetMessageBoxService(this)) {}
    ~FlushBeforeBoxes() { platform::SetMessageBoxService(m_next); }
    FlushBeforeBoxes(const FlushBeforeBoxes&) = delete;
    FlushBeforeBoxes& operator=(const FlushBeforeBoxes&) = delete;

    int ShowMessageBox(const platform::MessageBoxRequest& request) override {
        m_flush();
        return m_next->ShowMessageBox(request);
    }

  private:
    std::function<void()> m_flush;
    platform::MessageBoxService* m_next;
};

void ShowRefusal(const std::string& text) {
    platform::ShowMessageBox(text, resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

}  // namespace

CVCardDropImport::CVCardDropImport(CAddresses& addresses, AddressList& list, Progress* progress)
    : m_addresses(addresses),
      m_list(list),
      m_progress(progress),
      m_pictures(addresses.GetDefaultDBName()) {}

std::optional<std::string> CVCardDropImport::ReadDroppedFile(const std::filesystem::path& path) {
    platform::FileContents contents = platform::ReadRegularFile(path, kMaxFileBytes);
    if (!contents) return std::nullopt;
    return std::move(contents.bytes);
}

std::size_t CVCardDropImport::Import(const std::vector<std::string>& paths) {
    const ProgressScope scope(m_progress, paths.size());
    // One file is one commit, and its flush to disk is grouped with its neighbours': a drop of a
    // thousand files waits for a few flushes, not a thousand.
    CFlushWindow flushes(m_addresses);
    const auto flushCommitted = [&] {
        flushes.Flush();
        FlushPictures();
    };
    const FlushBeforeBoxes boxes(flushCommitted);
    // Adding rows moves the store's cursor, while the page's summary, and Call with it, keep
    // to the current row; it is made current again when the drop ends.
    const std::optional<std::int32_t> current = m_addresses.CurrentID();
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
            if (!QuickToRead(paths[i])) flushCommitted();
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
        ShowRefusal("The file \"" + platform::text::IsolateBidi(path) + "\" is larger than " +
                    std::to_string(kMaxFileBytes >> 20) +
                    " MB, the most a dropped vCard file may be, and was not imported.");
        return std::nullopt;
    }
    const std::optional<std::string> bytes = ReadDroppedFile(path);
    if (!bytes) return std::nullopt;
    try {
        return VCardEntryReader::Read(*bytes);
    } catch (const CardTooLarge&) {
        ShowRefusal("The file \"" + platform::text::IsolateBidi(path) +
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
    // A picture is recorded under the ID its entry is expected to take before its file is
    // written, so that nothing a killed drop leaves is past finding. Should another writer
    // take that ID first, it is recorded again under the next one; each try is a fresh race
    // with the other writers, so a few suffice.
    constexpr int kAttempts = 50;
    for (int attempt = 1;; ++attempt) {
        std::optional<std::int32_t> recorded;
        if (entry.picture) {
            recorded = m_addresses.GetNextFreeID();
            m_addresses.RecordPictureToMake(
                *recorded, EntryPictures::RelativePath(*recorded, entry.picture->extension));
        }
        if (AddEntryAs(entry, recorded, attempt == kAttempts)) return;
    }
}

bool CVCardDropImport::AddEntryAs(const VCardEntry& entry, std::optional<std::int32_t> recorded,
                                  bool lastAttempt) {
    // Each file is its own transaction: its ID (which also names its picture) and row are one
    // step for other writers, it is durable once added, and a later failure or Cancel never
    // takes it back.
    CWriteTransaction transaction(m_addresses);
    const std::int32_t id = m_addresses.GetNextFreeID();
    if (recorded && *recorded != id) {
        // The record's ID is another entry's now: the record goes, the file was never made.
        m_addresses.ForgetRecordedPicture(
            EntryPictures::RelativePath(*recorded, entry.picture->extension));
        if (!lastAttempt) {
            transaction.Commit();
            return false;
        }
    }
    m_addresses.NewRecord();
    m_addresses.SetName(entry.name);
    m_addresses.SetID(id);
    m_addresses.SetAddress(entry.address);
    m_addresses.SetConnectType(entry.connectType ? *entry.connectType
                                                 : ConnectTypeOfAddress(entry.address));
    m_addresses.SetNotes(entry.notes);
    // A picture that cannot be written, or whose ID was taken each time, leaves the entry
    // without one; the entry still counts.
    std::optional<std::string> picture;
    if (entry.picture && recorded == id) {
        picture = m_pictures.Save(id, entry.picture->extension, entry.picture->bytes);
        if (picture) {
            m_addresses.SetPicture(*picture);
            m_addresses.ForgetRecordedPicture(*picture);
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
    return true;
}

}  // namespace vcard
