/*
 * Collects the texts of a card through the Add and Set methods, which trim and filter as they
 * store, and leaves the choice between them to Build. Names, organization and picture keep the
 * first usable value, while full names and exact values keep the last, so the calls must come in
 * file order. E-mail and messaging addresses share one candidate list and telephones have another,
 * consulted only when the first yields nothing. Build works on copies and changes no state; the
 * exact values are laid over its result at the end.
 */
#include "vcard/VCardEntryBuilder.h"

#include "platform/text/Charset.h"
#include "platform/text/Trim.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <climits>

namespace vcard {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) { return platform::text::Trim(text, " \t\r\n"); }

bool IsSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// The text after a URI scheme such as "xmpp:" or "sip:"; the text itself when it has none.
std::string_view WithoutScheme(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos) return text;
    const std::string_view scheme = text.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(), IsSchemeCharacter)) return text;
    return text.substr(colon + 1);
}

bool IsUserAtHost(std::string_view text) {
    // Exactly one "@" is accepted, with text on both sides of it and no blank or line break
    // anywhere.
    const std::size_t at = text.find('@');
    return at != 0 && at != std::string_view::npos && at + 1 < text.size() &&
           text.find('@', at + 1) == std::string_view::npos &&
           std::none_of(text.begin(), text.end(), IsSpace);
}

// The bare address of an e-mail value: with a display name (`"Ann" <ann@example.com>`), what
// its angle brackets hold; otherwise the value as it stands.
std::string_view BareMailAddress(std::string_view text) {
    // The last "<" is taken, so one inside the display name does no harm; without a closing ">"
    // after it the text is left alone.
    const std::size_t open = text.rfind('<');
    if (open == std::string_view::npos) return text;
    const std::size_t close = text.find('>', open);
    if (close == std::string_view::npos) return text;
    return Trimmed(text.substr(open + 1, close - open - 1));
}

// A number a telephone can dial: three digits or more, and besides them only blanks and the
// punctuation numbers are written with.
bool IsDialable(std::string_view text) {
    int digits = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c != ' ' && c != '\t' && c != '+' && c != '-' && c != '(' && c != ')' &&
                   c != '.' && c != '/') {
            // One foreign character rejects the whole text, however many digits it has: "555-CALL"
            // fails at the "C".
            return false;
        }
    }
    return digits >= 3;
}

std::string Limited(std::string_view text, std::size_t characters) {
    return std::string(platform::text::LeftCharacters(text, characters));
}

}  // namespace

void VCardEntryBuilder::AddFullName(std::string_view text) {
    // A later full name with text replaces an earlier one.
    if (!Trimmed(text).empty()) m_fullName = text;
    // Kept even when blank, because ApplyExactValues has to tell a blank full name from a missing
    // one.
    m_lastFullName = text;
}

void VCardEntryBuilder::AddName(const NameParts& parts) {
    // An N whose parts are all blank yields an empty name, so a later N can still fill the field.
    if (m_nameFromParts.empty()) m_nameFromParts = NameFromParts(parts);
}

void VCardEntryBuilder::AddOrganization(std::string_view firstPart) {
    if (m_organization.empty()) m_organization = Trimmed(firstPart);
}

void VCardEntryBuilder::AddCandidate(std::vector<Candidate>& to, std::string_view text,
                                     Preference preference) {
    text = Trimmed(text);
    if (!text.empty()) to.push_back({std::string(text), preference});
}

void VCardEntryBuilder::AddEmail(std::string_view text, Preference preference) {
    // Stored before any address check and with its display name, since it serves as the entry's
    // name of last resort even when it is no usable address.
    if (m_firstEmail.empty()) m_firstEmail = Trimmed(text);
    const std::string_view address = BareMailAddress(Trimmed(text));
    if (IsUserAtHost(address)) AddCandidate(m_emails, address, preference);
}

void VCardEntryBuilder::AddTelephone(std::string_view text, Preference preference) {
    // "tel:+1-555-0100;ext=5" loses its scheme here and its parameters below, leaving
    // "+1-555-0100" to be tested and stored.
    text = WithoutScheme(Trimmed(text));
    // A tel: URI's own parameters (";ext=...") are no part of the number to call.
    if (const std::size_t semicolon = text.find(';'); semicolon != std::string_view::npos) {
        text = text.substr(0, semicolon);
    }
    if (IsDialable(Trimmed(text))) AddCandidate(m_telephones, text, preference);
}

void VCardEntryBuilder::AddMessaging(std::string_view text, Preference preference) {
    // The second trim removes blanks that stood between the scheme and the address; IsUserAtHost
    // would reject the text for them.
    text = Trimmed(WithoutScheme(Trimmed(text)));
    if (IsUserAtHost(text)) AddCandidate(m_emails, text, preference);
}

void VCardEntryBuilder::AddNote(std::string_view text) {
    // Only the test is trimmed: a note keeps its own leading and trailing blanks.
    if (!Trimmed(text).empty()) m_notes.emplace_back(text);
}

void VCardEntryBuilder::AddPhoto(std::vector<unsigned char> bytes) {
    // PictureOf gives nothing for an unknown format, so the field stays empty and a later photo is
    // still tried.
    if (!m_picture) m_picture = PictureOf(std::move(bytes));
}

void VCardEntryBuilder::SetExactAddress(std::string_view text) { m_exactAddress = text; }

void VCardEntryBuilder::SetExactConnectType(std::string_view text) { m_exactConnectType = text; }

// A value too long for its column is ignored rather than cut, leaving what Build had already set.
// An empty one does fit and so replaces the address found by the ordinary rules.
void VCardEntryBuilder::ApplyExactValues(VCardEntry& entry) const {
    using platform::text::CharacterCount;
    // The export's card of an entry without a name names nobody else either.
    if (m_exactAddress && m_lastFullName && Trimmed(*m_lastFullName).empty()) {
        entry.name = Limited(WithLineBreaks(*m_lastFullName, "\r\n"), kMaxNameCharacters);
    }
    if (m_exactAddress && CharacterCount(*m_exactAddress) <= kMaxAddressCharacters) {
        entry.address = *m_exactAddress;
    }
    if (m_exactConnectType && CharacterCount(*m_exactConnectType) <= kMaxConnectTypeCharacters) {
        entry.connectType = *m_exactConnectType;
    }
}

std::string VCardEntryBuilder::NameFromParts(const NameParts& parts) {
    const std::string_view family = Trimmed(parts[0]);
    const std::string_view given = Trimmed(parts[1]);
    const std::string_view additional = Trimmed(parts[2]);
    const std::string_view prefix = Trimmed(parts[3]);
    const std::string_view suffix = Trimmed(parts[4]);
    // Both names must be present and in such a script; a mixed pair falls back to western order
    // with blanks.
    const bool cjk = !family.empty() && !given.empty() &&
                     platform::text::IsWrittenInCjkScript(family) &&
                     platform::text::IsWrittenInCjkScript(given);
    const std::string_view western[] = {prefix, given, additional, family, suffix};
    const std::string_view eastern[] = {prefix, family, given, additional, suffix};
    std::string name;
    // With prefix "Dr.", given "Ann" and family "Lee" the western order gives "Dr. Ann Lee"; the
    // empty parts add no extra blanks.
    for (const std::string_view part : cjk ? eastern : western) {
        if (part.empty()) continue;
        if (!name.empty() && !cjk) name += ' ';
        name += part;
    }
    return name;
}

std::string VCardEntryBuilder::WithLineBreaks(std::string_view text, std::string_view lineBreak) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        // Skipping the LF of a CR LF pair makes it one break: "a\r\n\nb" has two breaks, not
        // three.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += lineBreak;
    }
    return out;
}

std::optional<std::string> VCardEntryBuilder::Choose(std::vector<Candidate> candidates) {
    // Ranked ones first, lowest rank first; ties and the unranked keep their file order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        // No preference is stored as 0, which would sort ahead of rank 1, so it is compared as the
        // largest int: preferences 0, 2, 1 come out as 1, 2, 0.
        const Preference left = a.preference > 0 ? a.preference : INT_MAX;
        const Preference right = b.preference > 0 ? b.preference : INT_MAX;
        return left < right;
    });
    for (const Candidate& candidate : candidates) {
        // A longer address would not call the right party once cut, so the next one is taken.
        if (platform::text::CharacterCount(candidate.text) <= kMaxAddressCharacters) {
            return candidate.text;
        }
    }
    return std::nullopt;
}

VCardEntry VCardEntryBuilder::Build() const {
    VCardEntry entry;
    // Falls back from full name to N, then organization, then the first e-mail text; each field is
    // empty unless it holds something other than blanks.
    const std::string& name = !m_fullName.empty()        ? m_fullName
                              : !m_nameFromParts.empty() ? m_nameFromParts
                              : !m_organization.empty()  ? m_organization
                                                         : m_firstEmail;
    // Breaks are rewritten before cutting, because CR LF may lengthen the text and the limit must
    // hold for the final form.
    entry.name = Limited(WithLineBreaks(name, "\r\n"), kMaxNameCharacters);
    std::optional<std::string> address = Choose(m_emails);
    // Preferences are never compared across the two lists: a telephone of rank 1 still loses to an
    // unranked e-mail address that fits.
    if (!address) address = Choose(m_telephones);
    if (address) entry.address = std::move(*address);
    std::string notes;
    for (const std::string& note : m_notes) {
        if (!notes.empty()) notes += '\n';
        notes += note;
    }
    entry.notes = Limited(WithLineBreaks(notes, "\n"), kMaxNotesCharacters);
    entry.picture = m_picture;
    // Has to come after the name and address are set, or the ordinary rules would overwrite the
    // exact values.
    ApplyExactValues(entry);
    return entry;
}

std::optional<VCardPicture> PictureOf(std::vector<unsigned char> bytes) {
    const auto startsWith = [&bytes](std::string_view magic) {
        // The size is checked first because std::equal reads as many bytes as the signature has,
        // past the end of shorter data.
        return bytes.size() >= magic.size() &&
               std::equal(magic.begin(), magic.end(), bytes.begin(), [](char m, unsigned char b) {
                   // Where char is signed, '\xFF' is -1 and would never equal the byte 255 without
                   // this cast.
                   return static_cast<unsigned char>(m) == b;
               });
    };
    VCardPicture picture;
    if (startsWith("\xFF\xD8\xFF")) {
        picture = {"jpeg", "jpg", {}};
    } else if (startsWith("\x89PNG\r\n\x1A\n")) {
        picture = {"png", "png", {}};
    } else if (startsWith("GIF87a") || startsWith("GIF89a")) {
        picture = {"gif", "gif", {}};
    } else if (startsWith("BM") && bytes.size() >= 26) {
        // The file header (14 bytes) and the smallest information header follow "BM".
        picture = {"bmp", "bmp", {}};
    } else {
        return std::nullopt;
    }
    // Moved only once a format is settled, since `startsWith` reads `bytes` by reference.
    picture.bytes = std::move(bytes);
    return picture;
}

}  // namespace vcard
