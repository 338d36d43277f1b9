#pragma once

#include "vcard/VCardEntry.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// Turns the texts of one card, handed over in file order and already decoded to UTF-8 with
// their escapes undone, into the entry a drop adds. Knows nothing of the syntax they came in.
class VCardEntryBuilder {
  public:
    // The columns' limits, in characters.
    static constexpr std::size_t kMaxNameCharacters = 50;
    static constexpr std::size_t kMaxAddressCharacters = 50;
    static constexpr std::size_t kMaxConnectTypeCharacters = 50;
    static constexpr std::size_t kMaxNotesCharacters = 65535;

    // How much an address is preferred: 0 for not at all, otherwise lower ranks first.
    using Preference = int;

    // N in its order: family, given, additional, prefix, suffix.
    using NameParts = std::array<std::string, 5>;

    void AddFullName(std::string_view text);
    void AddName(const NameParts& parts);
    void AddOrganization(std::string_view firstPart);
    void AddEmail(std::string_view text, Preference preference);
    void AddTelephone(std::string_view text, Preference preference);
    // An IMPP or X-SIP address: it loses its scheme and counts as an e-mail address when it is
    // of the form user@host; any other is passed over.
    void AddMessaging(std::string_view text, Preference preference);
    void AddNote(std::string_view text);
    // Bytes of an inline picture; the first one in a known image format is kept.
    void AddPhoto(std::vector<unsigned char> bytes);
    // X-VELMORA-ADDRESS and X-VELMORA-CONNECT-TYPE, which this book's export writes: the
    // entry's exact values, taken as they stand before every other rule when they fit the
    // column; the last of each wins. With them, a blank full name stands too, rather than a
    // name taken from the address.
    void SetExactAddress(std::string_view text);
    void SetExactConnectType(std::string_view text);

    VCardEntry Build() const;

  private:
    // N as a person reads it: prefix, given, additional, family and suffix, each trimmed and
    // joined by single blanks, empty parts left out; family name first and no blanks when the
    // family and given names are written in Chinese, Japanese or Korean script.
    static std::string NameFromParts(const NameParts& parts);
    // Every line break (CR LF, CR or LF) written as `lineBreak`.
    static std::string WithLineBreaks(std::string_view text, std::string_view lineBreak);
    struct Candidate {
        std::string text;
        Preference preference;
    };
    static void AddCandidate(std::vector<Candidate>& to, std::string_view text,
                             Preference preference);
    // The first of `candidates`, preferred ones first, that fits the address column.
    static std::optional<std::string> Choose(std::vector<Candidate> candidates);
    void ApplyExactValues(VCardEntry& entry) const;

    std::string m_fullName;
    std::string m_nameFromParts;
    std::string m_organization;
    std::string m_firstEmail;
    std::vector<Candidate> m_emails;
    std::vector<Candidate> m_telephones;
    std::vector<std::string> m_notes;
    std::optional<VCardPicture> m_picture;
    std::optional<std::string> m_exactAddress;
    // The last full name as given, blank or not.
    std::optional<std::string> m_lastFullName;
    std::optional<std::string> m_exactConnectType;
};

// The format of an image told by its first bytes: JPEG, PNG, GIF or BMP; nothing for any
// other data.
std::optional<VCardPicture> PictureOf(std::vector<unsigned char> bytes);

}  // namespace vcard
