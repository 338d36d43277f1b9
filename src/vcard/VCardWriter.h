#pragma once

#include "vcard/VCardEntry.h"

#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// Writes address-book entries as vCard 3.0 (RFC 2426) or 4.0 (RFC 6350) cards: UTF-8, CRLF line
// ends, lines folded at 75 octets without cutting a character. Each card holds FN and N from
// the name, the entry's exact address and connection type in X-VELMORA-ADDRESS and
// X-VELMORA-CONNECT-TYPE (which this book's import takes before anything else), the address
// again as EMAIL when it holds "@" or as TEL for a modem number, NOTE, and PHOTO inline in the
// picture's own format.
class VCardWriter {
  public:
    enum class Version { V3_0, V4_0 };

    static constexpr std::size_t kMaxLineOctets = 75;

    explicit VCardWriter(Version version = Version::V3_0) : m_version(version) {}

    // Appends the card of `entry`; a missing connection type is written empty.
    void Write(const VCardEntry& entry, std::string& out) const;

    // N's family and given parts of a name: its last word is the family name, the words before
    // it the given names, so that a reader joining given and family names with a blank gets the
    // name back.
    struct NameSplit {
        std::string family;
        std::vector<std::string> given;
    };
    static NameSplit SplitName(std::string_view name);

    // A text value with "," and "\" escaped, ";" too when `escapeSemicolon` (every value of
    // 3.0, the components of a compound 4.0 value), and every line break written as "\n";
    // other control characters, which no vCard value may hold, are left out.
    static void AppendEscaped(std::string& out, std::string_view text, bool escapeSemicolon);

    // Appends one content line and its CRLF, folded: no line longer than kMaxLineOctets octets
    // before its CRLF, every continuation starting with one blank.
    static void AppendFolded(std::string& out, std::string_view line);

  private:
    Version m_version;
};

}  // namespace vcard
