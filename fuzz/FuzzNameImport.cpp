#include "SilentMessageBox.h"
#include "platform/text/Utf8.h"
#include "vcard/VCardNameReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentMessageBox boxes;
    const auto name = vcard::VCardNameReader::ReadCardName(
        std::string_view(reinterpret_cast<const char*>(data), size));
    // A name is always valid UTF-8 of at most 50 characters.
    if (name &&
        (!platform::text::IsValidUtf8(*name) ||
         platform::text::CharacterCount(*name) > vcard::VCardNameReader::kMaxNameCharacters)) {
        std::abort();
    }
    return 0;
}
