#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The pictures that imported entries bring: files "pictures/<ID>.<extension>" in the folder of
// the address book, named only by the entry's ID. An entry's Picture holds that relative path,
// which is resolved against the book's folder; any other Picture (a path the user chose) is
// used as it stands and never removed.
class EntryPictures {
  public:
    // `bookFile` is the address book's file as the store opens it.
    explicit EntryPictures(const std::filesystem::path& bookFile);

    // "pictures/<id>.<extension>".
    static std::string RelativePath(std::int32_t id, std::string_view extension);

    // Writes the picture of entry `id` atomically and answers its relative path; nothing when
    // it cannot be written, and then no file of it is left. A link at pictures/ or at the
    // picture's name is never followed: the picture is then not written at all. The bytes reach the
    // disk with the next Flush, so that a drop of many files waits for the disk once.
    std::optional<std::string> Save(std::int32_t id, std::string_view extension,
                                    std::span<const unsigned char> bytes) const;
    // Makes the pictures saved so far durable.
    void Flush() const;

    // After a drop was killed before committing entry `id`: removes the file `picture` names
    // when it is the path Save gives that entry, and that file's temporaries.
    void RemoveKilledDrops(std::int32_t id, std::string_view picture) const;
    // Removes the file of entry `id` when `picture` is the path Save gave it and it is a
    // regular file in a real pictures/ folder (never through a link).
    void RemoveSaved(std::int32_t id, std::string_view picture) const;

    // The file a Picture text names: a relative one within the book's folder, any other as it
    // stands.
    std::string Resolve(const std::string& picture) const;

  private:
    std::filesystem::path m_folder;
};
