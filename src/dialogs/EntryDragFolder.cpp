#include "dialogs/EntryDragFolder.h"

#include "platform/files/AtomicFile.h"
#include "platform/text/Utf8.h"

#include <stdlib.h>

#include <system_error>
#include <vector>

namespace {

constexpr std::size_t kMaxNameBytes = 100;

bool IsRefused(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

EntryDragFolder::~EntryDragFolder() {
    if (m_folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

EntryDragFolder& EntryDragFolder::ForProcess() {
    static EntryDragFolder folder;
    return folder;
}

std::string EntryDragFolder::FileNameFor(std::string_view name) {
    std::string safe;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (!IsRefused(byte)) {
            safe += c;
        } else if (!safe.empty() && safe.back() != ' ') {
            // A line break or a refused character between words leaves one blank.
            safe += ' ';
        }
    }
    const std::size_t first = safe.find_first_not_of(". ");
    safe.erase(0, first == std::string::npos ? safe.size() : first);
    safe.resize(platform::text::LeftBytes(safe, kMaxNameBytes).size());
    while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
    if (safe.empty()) safe = "Entry";
    return safe + ".vcf";
}

std::optional<std::filesystem::path> EntryDragFolder::Write(std::string_view name,
                                                            std::string_view bytes) {
    if (m_folder.empty()) {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) return std::nullopt;
        std::string pattern = (base / "velmora-drag-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // mkdtemp makes the folder with mode 0700 under a name nobody could have taken first.
        if (::mkdtemp(buffer.data()) == nullptr) return std::nullopt;
        m_folder = buffer.data();
    }
    const std::filesystem::path file = m_folder / FileNameFor(name);
    // A file of this session in a private folder: nothing to wait on the disk for.
    if (!platform::WriteFileAtomicallyUnflushed(file, bytes)) return std::nullopt;
    return file;
}
