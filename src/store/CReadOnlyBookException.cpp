/*
 * Builds the message for a refused write from a string resource, putting the book's own file name
 * where that text names the default book.
 */
#include "store/CReadOnlyBookException.h"

#include "resources/StringTable.h"

#include <filesystem>
#include <string_view>

CReadOnlyBookException::CReadOnlyBookException(const std::string& bookFile, Reason reason)
    : CDatabaseException(Text(bookFile, reason)) {}

std::string CReadOnlyBookException::Caption() const {
    return resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION);
}

std::string CReadOnlyBookException::Text(const std::string& bookFile, Reason reason) {
    std::string text =
        resources::LoadString(reason == Reason::DiskFull ? resources::IDS_DATABASE_DISK_FULL
                                                         : resources::IDS_DATABASE_READ_ONLY);
    // The texts name the default book; another book is named by its own file name.
    static constexpr std::string_view kDefault = "Address.mdb";
    // Only the last part of the path is shown: "books/Work.mdb" gives "Work.mdb". An empty name,
    // the default file, or a text that names no book leaves the wording unchanged.
    const std::string name = std::filesystem::path(bookFile).filename().string();
    const std::size_t at = text.find(kDefault);
    if (!name.empty() && name != "address.mdb" && at != std::string::npos) {
        text.replace(at, kDefault.size(), name);
    }
    return text;
}
