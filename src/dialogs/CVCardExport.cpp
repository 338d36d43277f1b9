/*
 * Turns address book entries into vCard text: an entry is sought by its ID, read from the store's
 * current row, joined with the bytes of its picture and handed to the writer together with the
 * caller's string. Exporting the book repeats this for each collected ID. Pictures that give no
 * image are noted in a list that keeps growing from call to call.
 */
#include "dialogs/CVCardExport.h"

#include "platform/files/RegularFile.h"
#include "store/AddressList.h"
#include "store/CAddresses.h"
#include "store/CollectingAddressList.h"
#include "vcard/VCardEntryBuilder.h"
#include "vcard/VCardFileText.h"

namespace vcard {
namespace {

// Collects the IDs that FillAddressList hands over, in ID order; the texts are not needed.
class IdCollector final : public CollectingAddressList {
  protected:
    std::string Kept(std::string_view) const override { return {}; }
};

// Far above any picture an entry shows: the most a dropped file may be.
constexpr std::uintmax_t kMaxPictureBytes = kMaxDroppedFileBytes;

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

CVCardExport::CVCardExport(CAddresses& addresses, VCardWriter::Version version)
    : m_addresses(addresses), m_writer(version), m_pictures(addresses.GetDefaultDBName()) {}

std::size_t CVCardExport::AppendBook(std::string& out) {
    IdCollector collector;
    // All IDs are collected before the first card, since AppendEntry moves the store's current
    // row.
    m_addresses.FillAddressList(collector);
    std::size_t written = 0;
    for (const auto& item : collector.items) {
        if (AppendEntry(item.second, out)) ++written;
    }
    return written;
}

bool CVCardExport::AppendEntry(std::int32_t id, std::string& out) {
    if (!m_addresses.SeekID(id)) return false;
    m_writer.Write(CurrentEntry(), out);
    return true;
}

VCardEntry CVCardExport::CurrentEntry() {
    VCardEntry entry;
    entry.name = m_addresses.GetName();
    entry.address = m_addresses.GetAddress();
    entry.connectType = m_addresses.GetConnectType();
    entry.notes = m_addresses.GetNotes();
    const std::string picture = m_addresses.GetPicture();
    // An entry without a picture returns here, so it is not noted as unread.
    if (IsBlank(picture)) return entry;
    if (const auto file =
            platform::ReadRegularFile(m_pictures.Resolve(picture), kMaxPictureBytes)) {
        entry.picture = PictureOf(std::vector<unsigned char>(file.bytes.begin(), file.bytes.end()));
    }
    // Noted as the store spells it, not as the resolved path; two entries naming one bad file add
    // it twice.
    if (!entry.picture) m_unreadPictures.push_back(picture);
    return entry;
}

}  // namespace vcard
