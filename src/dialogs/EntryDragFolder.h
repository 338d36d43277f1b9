#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A private folder (only its owner may enter it) under the system's temporary folder for the
// files that entries dragged out of the address list become. It is made on the first file and
// removed, with every file in it, when the object goes: the process's own folder when the
// process exits.
class EntryDragFolder {
  public:
    EntryDragFolder() = default;
    ~EntryDragFolder();
    EntryDragFolder(const EntryDragFolder&) = delete;
    EntryDragFolder& operator=(const EntryDragFolder&) = delete;

    static EntryDragFolder& ForProcess();

    // Writes `bytes` as the file "NAME.vcf" of the folder, replacing one of that name; the file
    // name made of `name` by FileNameFor. Nothing when the folder or file cannot be written.
    std::optional<std::filesystem::path> Write(std::string_view name, std::string_view bytes);

    // "NAME.vcf" with a name safe for any file system: no "/", no control characters, no
    // characters that desktop file systems refuse (\ : * ? " < > |), no leading dots or
    // trailing blanks and dots, at most 100 bytes, never cutting a character; "Entry.vcf" when
    // nothing is left.
    static std::string FileNameFor(std::string_view name);

    // The folder, empty until the first file.
    const std::filesystem::path& Folder() const { return m_folder; }

  private:
    std::filesystem::path m_folder;
};
