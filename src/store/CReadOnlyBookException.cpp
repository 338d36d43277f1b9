#include "store/CReadOnlyBookException.h"

#include "resources/StringTable.h"

#include <filesystem>
#include <string_view>

namespace {

// The text names the default book; another book is named by its own file name.
std::string Text(const std::string& bookFile) {
    std::string text = resources::LoadString(resources::IDS_DATABASE_READ_ONLY);
    static constexpr std::string_view kDefault = "Address.mdb";
    const std::string name = std::filesystem::path(bookFile).filename().string();
    const std::size_t at = text.find(kDefault);
    if (!name.empty() && name != "address.mdb" && at != std::string::npos) {
        text.replace(at, kDefault.size(), name);
    }
    return text;
}

}  // namespace

CReadOnlyBookException::CReadOnlyBookException(const std::string& bookFile)
    : CDatabaseException(Text(bookFile)) {}

std::string CReadOnlyBookException::Caption() const {
    return resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION);
}
