/*
 * Maps the property names of a vCard line to table rows that say how the line is handled and, for
 * some kinds, which card tree name takes its data. The lexer calls FindMimeProperty once per
 * property line and passes the row on in the token; MimeProperty turns it back into the entry. For
 * kinds whose value has several parts, MimeParts gives the names instead. The tables are
 * compile-time constants, so views and spans of them stay valid.
 */
#include "vcard/MimeTables.h"

#include "vcard/MsvTables.h"
#include "vcard/NameBuckets.h"
#include "vcard/PdiNames.h"

#include <array>

namespace vcard {
namespace {

using K = MimePropertyKind;

// A row's index is its code: "TEL" is row 8. "X-" has to stay at row 0, which FindMimeProperty
// answers as a literal. The second column is empty where no single tree name applies. Passed-over
// names are listed so that the lexer gives them as MIME_PROPNAME and not as an unknown MIME_WORD.
constexpr std::array<MimePropertyName, 45> kProperties = {{
    {"X-", {}, K::Extension},
    {"LOGO", VCARD_PDI("LOGO"), K::Text},
    {"PHOTO", VCARD_PDI("PHOTO"), K::Text},
    {"LABEL", VCARD_PDI("LABEL"), K::Text},
    {"FN", VCARD_PDI("FN"), K::Text},
    {"TITLE", VCARD_PDI("TITLE"), K::Text},
    {"SOUND", VCARD_PDI("SOUND"), K::Text},
    {"LANG", VCARD_PDI("LANG"), K::BodyText},
    {"TEL", VCARD_PDI("TEL"), K::Text},
    {"EMAIL", VCARD_PDI("EMAIL"), K::Text},
    {"TZ", VCARD_PDI("TZ"), K::Text},
    {"GEO", VCARD_PDI("GEO"), K::Text},
    {"NOTE", VCARD_PDI("NOTE"), K::Text},
    {"URL", VCARD_PDI("URL"), K::Text},
    {"CS", VCARD_PDI("CS"), K::BodyText},
    {"REV", VCARD_PDI("REV"), K::Text},
    {"UID", VCARD_PDI("UID"), K::Text},
    {"KEY", VCARD_PDI("KEY"), K::Text},
    {"MAILER", VCARD_PDI("MAILER"), K::Text},
    {"AGENT", VCARD_PDI("AGENT"), K::Agent},
    {"BDAY", VCARD_PDI("BDAY"), K::Text},
    {"ROLE", VCARD_PDI("ROLE"), K::Text},
    {"N", {}, K::Name},
    {"ORG", {}, K::Organization},
    {"ADR", {}, K::Address},
    {"VERSION", {}, K::Version},
    // Properties of vCard 3.0 and 4.0 that the card tree has no place for.
    {"PRODID", {}, K::PassedOver},
    {"KIND", {}, K::PassedOver},
    {"NICKNAME", {}, K::PassedOver},
    {"CATEGORIES", {}, K::PassedOver},
    {"SOURCE", {}, K::PassedOver},
    {"GENDER", {}, K::PassedOver},
    {"ANNIVERSARY", {}, K::PassedOver},
    {"IMPP", {}, K::PassedOver},
    {"RELATED", {}, K::PassedOver},
    {"MEMBER", {}, K::PassedOver},
    {"XML", {}, K::PassedOver},
    {"CLIENTPIDMAP", {}, K::PassedOver},
    {"FBURL", {}, K::PassedOver},
    {"CALURI", {}, K::PassedOver},
    {"CALADRURI", {}, K::PassedOver},
    {"SORT-STRING", {}, K::PassedOver},
    {"CLASS", {}, K::PassedOver},
    {"NAME", {}, K::PassedOver},
    {"PROFILE", {}, K::PassedOver},
}};

// The order carries meaning here and in the two lists below: it is the standard's order of the
// parts in the value, so entries must not be sorted.
constexpr std::array<std::string_view, 5> kNameParts = {
    VCARD_PDI("F"), VCARD_PDI("G"), VCARD_PDI("ADDN"), VCARD_PDI("NPRE"), VCARD_PDI("NSUF")};
constexpr std::array<std::string_view, 5> kOrganizationParts = {
    VCARD_PDI("ORG"), VCARD_PDI("OUN"), VCARD_PDI("OUN2"), VCARD_PDI("OUN3"), VCARD_PDI("OUN4")};
constexpr std::array<std::string_view, 7> kAddressParts = {
    VCARD_PDI("BOX"), VCARD_PDI("EXT ADD"), VCARD_PDI("STREET"), VCARD_PDI("L"),
    VCARD_PDI("R"),   VCARD_PDI("PC"),      VCARD_PDI("C")};
// An eighth address part stops the build until kMostParts is raised with it.
static_assert(kAddressParts.size() == kMostParts && kNameParts.size() <= kMostParts &&
              kOrganizationParts.size() <= kMostParts);

// Keeps each spelling at its row's index, so that what Find answers can be used directly as a row
// of kProperties.
constexpr auto kWritten = [] {
    std::array<std::string_view, kProperties.size()> written{};
    for (std::size_t i = 0; i < kProperties.size(); ++i) written[i] = kProperties[i].written;
    return written;
}();
// Row 0 (the "X-" prefix) is matched apart.
constexpr NameBuckets<kProperties.size()> kByName(kWritten, 1);

}  // namespace

// Any word that begins with "X-" gives row 0, in either case, so "x-foo" does too. A negative
// answer means an unknown name.
int FindMimeProperty(std::string_view word) {
    if (StartsWithAsciiIgnoreCase(word, "X-")) return 0;
    return kByName.Find(word);
}

// The row is not checked: a negative one must be sorted out first, as the lexer does, since the
// cast would make it a huge index.
const MimePropertyName& MimeProperty(int row) { return kProperties[static_cast<std::size_t>(row)]; }

std::span<const std::string_view> MimeParts(MimePropertyKind kind) {
    switch (kind) {
        case K::Name:
            return kNameParts;
        case K::Organization:
            return kOrganizationParts;
        case K::Address:
            return kAddressParts;
        default:
            break;
    }
    // Kinds without a part list give an empty span.
    return {};
}

}  // namespace vcard
