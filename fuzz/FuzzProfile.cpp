#include "ScratchFolder.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/text/Utf8.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

std::string Read(const std::string& section, const std::string& key,
                 const std::filesystem::path& file) {
    std::string value;
    platform::GetPrivateProfileString(section, key,
                                      "\x01"
                                      "absent",
                                      value, 1 << 20, file);
    return value;
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// A settings file of any bytes gets one key written. A refused write leaves the file as it
// was; a write that lands reads back as the same write does in a file of its own, and every
// other key reads as before.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFolder folder;
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(48);
    const std::string otherSection = input.ConsumeRandomLengthString(24);
    const std::string otherKey = input.ConsumeRandomLengthString(24);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    const auto file = folder.Write("Uls.ini", bytes);
    std::filesystem::remove(folder / "clean.ini");
    const std::string otherBefore = Read(otherSection, otherKey, file);

    if (!platform::WritePrivateProfileString(section, key, value, file)) {
        if (FileBytes(file) != bytes) std::abort();
        // A write refused for its names or value is refused in a file of its own too.
        if (platform::WritePrivateProfileString(section, key, value, folder / "clean.ini"))
            std::abort();
        return 0;
    }
    if (!platform::WritePrivateProfileString(section, key, value, folder / "clean.ini"))
        std::abort();
    if (Read(section, key, file) != Read(section, key, folder / "clean.ini")) std::abort();
    // Names are read without their surrounding blanks, so " k" and "k" may name one key.
    const bool sameKey = platform::text::EqualsIgnoreCase(Trim(section), Trim(otherSection)) &&
                         platform::text::EqualsIgnoreCase(Trim(key), Trim(otherKey));
    if (!sameKey && Read(otherSection, otherKey, file) != otherBefore) std::abort();
    return 0;
}
