/*
 * Reads the fuzzer's bytes as one entry text and aborts when an accepted entry has an oversized or
 * malformed text field, or a picture without bytes.
 */
#include "SilentMessageBox.h"
#include "platform/text/Utf8.h"
#include "vcard/VCardEntryBuilder.h"
#include "vcard/VCardEntryReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The && counts characters only once the text is known to be valid UTF-8.
bool Fits(const std::string& text, std::size_t characters) {
    return platform::text::IsValidUtf8(text) && platform::text::CharacterCount(text) <= characters;
}

}  // namespace

// The entry a dropped file gives: its texts are always valid UTF-8 within the columns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentMessageBox boxes;
    using vcard::VCardEntryBuilder;
    const auto entry =
        vcard::VCardEntryReader::Read(std::string_view(reinterpret_cast<const char*>(data), size));
    // Input that gives no entry passes, since only accepted entries are held to the limits.
    if (entry && (!Fits(entry->name, VCardEntryBuilder::kMaxNameCharacters) ||
                  !Fits(entry->address, VCardEntryBuilder::kMaxAddressCharacters) ||
                  !Fits(entry->notes, VCardEntryBuilder::kMaxNotesCharacters) ||
                  (entry->picture && entry->picture->bytes.empty()))) {
        std::abort();
    }
    return 0;
}
