/*
 * Maps the names written in msv cards to the property and flag names stored in nodes. The lexer
 * looks a word up and passes its row on; the builder turns the row back into a name or kind. Split
 * properties have no name of their own but a list of part names matched by position. The tables
 * are constants, so views and spans taken from them stay valid for the whole run.
 */
#include "vcard/MsvTables.h"

#include "vcard/NameBuckets.h"
#include "vcard/PdiNames.h"

#include <array>

namespace vcard {
namespace {

// A row's index is the code that tokens carry. Some names change on the way in: T is stored as
// TEL, PN as SOUND and BD as BDAY. A, O and N leave the name empty, as MsvParts names their parts.
// The array size has to match the rows, since missing ones would be filled with empty entries.
constexpr std::array<MsvPropertyName, 24> kProperties = {{
    {"LOGO", VCARD_PDI("LOGO"), MsvPropertyKind::Plain},
    {"PHOTO", VCARD_PDI("PHOTO"), MsvPropertyKind::Plain},
    {"FADR", VCARD_PDI("LABEL"), MsvPropertyKind::Plain},
    {"A", {}, MsvPropertyKind::Address},
    {"FN", VCARD_PDI("FN"), MsvPropertyKind::Plain},
    {"TITLE", VCARD_PDI("TITLE"), MsvPropertyKind::Plain},
    {"O", {}, MsvPropertyKind::Organization},
    {"N", {}, MsvPropertyKind::Name},
    {"PN", VCARD_PDI("SOUND"), MsvPropertyKind::Plain},
    {"LANG", VCARD_PDI("LANG"), MsvPropertyKind::Plain},
    {"T", VCARD_PDI("TEL"), MsvPropertyKind::Plain},
    {"EMAIL", VCARD_PDI("EMAIL"), MsvPropertyKind::Plain},
    {"TZ", VCARD_PDI("TZ"), MsvPropertyKind::Plain},
    {"GEO", VCARD_PDI("GEO"), MsvPropertyKind::Plain},
    {"NOTE", VCARD_PDI("NOTE"), MsvPropertyKind::Plain},
    {"URL", VCARD_PDI("URL"), MsvPropertyKind::Plain},
    {"CS", VCARD_PDI("CS"), MsvPropertyKind::Plain},
    {"REV", VCARD_PDI("REV"), MsvPropertyKind::Plain},
    {"UID", VCARD_PDI("UID"), MsvPropertyKind::Plain},
    {"KEY", VCARD_PDI("KEY"), MsvPropertyKind::Plain},
    {"MAILER", VCARD_PDI("MAILER"), MsvPropertyKind::Plain},
    {"AGENT", VCARD_PDI("AGENT"), MsvPropertyKind::Agent},
    {"BD", VCARD_PDI("BDAY"), MsvPropertyKind::Plain},
    {"ROLE", VCARD_PDI("ROLE"), MsvPropertyKind::Plain},
}};

// The order is that of the parts in a line, so moving an entry would store text under another
// name: the third address part goes to L, the sixth to C.
constexpr std::array<std::string_view, 6> kAddressParts = {
    VCARD_PDI("EXT ADD"), VCARD_PDI("STREET"), VCARD_PDI("L"),
    VCARD_PDI("R"),       VCARD_PDI("PC"),     VCARD_PDI("C")};
constexpr std::array<std::string_view, 5> kNameParts = {
    VCARD_PDI("F"), VCARD_PDI("G"), VCARD_PDI("ADDN"), VCARD_PDI("NPRE"), VCARD_PDI("NSUF")};
constexpr std::array<std::string_view, 5> kOrganizationParts = {
    VCARD_PDI("ORG"), VCARD_PDI("OUN"), VCARD_PDI("OUN2"), VCARD_PDI("OUN3"), VCARD_PDI("OUN4")};

struct Flag {
    std::string_view written;
    std::string_view name;
};

// WAV is the one flag whose stored name, WAVE, differs from the written one; HasFlag and AddFlags
// work with the stored name.
constexpr std::array<Flag, 43> kFlags = {{
    {"DOM", VCARD_PDI("DOM")},         {"INTL", VCARD_PDI("INTL")},
    {"POSTAL", VCARD_PDI("POSTAL")},   {"PARCEL", VCARD_PDI("PARCEL")},
    {"HOME", VCARD_PDI("HOME")},       {"WORK", VCARD_PDI("WORK")},
    {"PREF", VCARD_PDI("PREF")},       {"VOICE", VCARD_PDI("VOICE")},
    {"FAX", VCARD_PDI("FAX")},         {"MSG", VCARD_PDI("MSG")},
    {"CELL", VCARD_PDI("CELL")},       {"PAGER", VCARD_PDI("PAGER")},
    {"BBS", VCARD_PDI("BBS")},         {"MODEM", VCARD_PDI("MODEM")},
    {"CAR", VCARD_PDI("CAR")},         {"ISDN", VCARD_PDI("ISDN")},
    {"VIDEO", VCARD_PDI("VIDEO")},     {"BASE64", VCARD_PDI("BASE64")},
    {"AOL", VCARD_PDI("AOL")},         {"AppleLink", VCARD_PDI("AppleLink")},
    {"ATTMail", VCARD_PDI("ATTMail")}, {"CIS", VCARD_PDI("CIS")},
    {"eWorld", VCARD_PDI("eWorld")},   {"INTERNET", VCARD_PDI("INTERNET")},
    {"IBMMail", VCARD_PDI("IBMMail")}, {"MSN", VCARD_PDI("MSN")},
    {"MCIMail", VCARD_PDI("MCIMail")}, {"POWERSHARE", VCARD_PDI("POWERSHARE")},
    {"Prodigy", VCARD_PDI("Prodigy")}, {"TLX", VCARD_PDI("TLX")},
    {"X400", VCARD_PDI("X400")},       {"GIF", VCARD_PDI("GIF")},
    {"CGM", VCARD_PDI("CGM")},         {"WMF", VCARD_PDI("WMF")},
    {"BMP", VCARD_PDI("BMP")},         {"MET", VCARD_PDI("MET")},
    {"PMB", VCARD_PDI("PMB")},         {"DIB", VCARD_PDI("DIB")},
    {"PICT", VCARD_PDI("PICT")},       {"TIFF", VCARD_PDI("TIFF")},
    {"ACROBAT", VCARD_PDI("ACROBAT")}, {"PS", VCARD_PDI("PS")},
    {"WAV", VCARD_PDI("WAVE")},
}};

// Built at compile time in the order of kFlags, so an index among the written names is also the
// row for FlagName.
constexpr auto kFlagWritten = [] {
    std::array<std::string_view, kFlags.size()> written{};
    for (std::size_t i = 0; i < kFlags.size(); ++i) written[i] = kFlags[i].written;
    return written;
}();
constexpr NameBuckets<kFlags.size()> kFlagsByName(kFlagWritten, 0);

}  // namespace

// Two names of 127 bytes and their dot make exactly 255 and fit. An empty path or name passes too.
bool FitsGroupLimits(std::string_view path) {
    constexpr std::size_t kMaxPath = 255;
    constexpr std::size_t kMaxName = 127;
    if (path.size() > kMaxPath) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? path.size() : dot;
        // Tested before the loop can end, so the last name, which no dot follows, is held to the
        // limit as well.
        if (end - start > kMaxName) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// Scans the rows in order. It answers -1 for "X-" names too, which the lexer tells apart
// afterwards.
int FindMsvProperty(std::string_view word) {
    for (std::size_t i = 0; i < kProperties.size(); ++i) {
        if (EqualsAsciiIgnoreCase(word, kProperties[i].written)) return static_cast<int>(i);
    }
    return -1;
}

// The row is not checked here, so callers must sort out the -1 of an extension first, as
// AddProperty does.
const MsvPropertyName& MsvProperty(int row) { return kProperties[static_cast<std::size_t>(row)]; }

// Plain and agent properties answer an empty span, with which AddParts stores nothing.
std::span<const std::string_view> MsvParts(MsvPropertyKind kind) {
    switch (kind) {
        case MsvPropertyKind::Address:
            return kAddressParts;
        case MsvPropertyKind::Name:
            return kNameParts;
        case MsvPropertyKind::Organization:
            return kOrganizationParts;
        case MsvPropertyKind::Plain:
        case MsvPropertyKind::Agent:
            break;
    }
    return {};
}

int FindFlag(std::string_view word) { return kFlagsByName.Find(word); }

std::string_view FlagName(int row) { return kFlags[static_cast<std::size_t>(row)].name; }

}  // namespace vcard
