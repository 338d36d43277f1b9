#include "vcard/VCardEntryReader.h"

#include "platform/text/Charset.h"
#include "platform/text/Utf8.h"
#include "vcard/Base64.h"
#include "vcard/MimeBytes.h"
#include "vcard/MimeReader.h"
#include "vcard/MimeTables.h"
#include "vcard/MimeText.h"
#include "vcard/MsvReader.h"
#include "vcard/MsvTables.h"
#include "vcard/PdiNames.h"
#include "vcard/PropertyWalker.h"
#include "vcard/VCardEntryBuilder.h"
#include "vcard/VCardFileText.h"
#include "vcard/VCardText.h"

#include <charconv>
#include <map>

namespace vcard {
namespace {

using Preference = VCardEntryBuilder::Preference;

constexpr std::string_view kPrefFlag = VCARD_PDI("PREF");
constexpr std::string_view kEmail = VCARD_PDI("EMAIL");
constexpr std::string_view kTel = VCARD_PDI("TEL");
constexpr std::string_view kNote = VCARD_PDI("NOTE");

// A value's bytes in the named character set as UTF-8: any set ICU converts, a bad byte
// becoming U+FFFD on its own; ASCII as UTF-8, of which it is part, so that text a program
// marked ASCII but wrote in UTF-8 is kept. Without a set, or with one ICU does not know, UTF-8
// when valid and Windows-1252 otherwise.
std::string DecodeText(std::string_view bytes, std::string_view charset) {
    using namespace platform::text;
    std::string_view set = Trim(charset);
    if (EqualsAsciiIgnoreCase(set, "US-ASCII") || EqualsAsciiIgnoreCase(set, "ASCII")) {
        set = "UTF-8";
    }
    if (!set.empty()) {
        if (std::optional<std::string> text = DecodeCharset(bytes, set)) return std::move(*text);
    }
    return FromLegacy8Bit(bytes);
}

// One property line of a mime card, kept until the card's version is known.
struct Line {
    std::string_view name;
    std::vector<std::string> parameters;
    std::string_view value;
    bool quotedPrintable;
    bool base64;
};

// What a line's parameters say.
struct LineParameters {
    std::string charset;
    bool typePref = false;
    Preference pref = 0;  // PREF=n of vCard 4.0
};

LineParameters ReadParameters(const std::vector<std::string>& parameters) {
    LineParameters out;
    for (const std::string& text : parameters) {
        const std::string_view parameter = Trim(text);
        const std::size_t equals = parameter.find('=');
        const std::string_view name =
            equals == std::string_view::npos ? "TYPE" : Trim(parameter.substr(0, equals));
        std::string_view value =
            equals == std::string_view::npos ? parameter : Trim(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (EqualsAsciiIgnoreCase(name, "CHARSET")) {
            out.charset = value;
        } else if (EqualsAsciiIgnoreCase(name, "PREF")) {
            int rank = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), rank);
            if (error == std::errc() && end == value.data() + value.size() && rank >= 1 &&
                rank <= 100) {
                out.pref = rank;
            }
        } else if (EqualsAsciiIgnoreCase(name, "TYPE")) {
            while (!value.empty()) {
                const std::size_t comma = value.find(',');
                if (EqualsAsciiIgnoreCase(Trim(value.substr(0, comma)), "PREF"))
                    out.typePref = true;
                value =
                    comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
            }
        }
    }
    return out;
}

// The bytes of a data: URI that holds base64 data; nothing for any other text.
std::optional<std::vector<unsigned char>> DataUriBytes(std::string_view text) {
    text = Trim(text);
    if (!StartsWithAsciiIgnoreCase(text, "data:")) return std::nullopt;
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view header = text.substr(0, comma);
    if (header.size() < 7 || !EqualsAsciiIgnoreCase(header.substr(header.size() - 7), ";base64")) {
        return std::nullopt;
    }
    return DecodeBase64(text.substr(comma + 1), true);
}

std::string Unescaped(std::string_view text, bool escapedText) {
    std::string out;
    AppendUnescaped(out, text, escapedText);
    return out;
}

// The card's lines, read by its own version's rules and handed to the builder.
class MimeCardReader {
  public:
    explicit MimeCardReader(const std::vector<Line>& lines) : m_lines(lines) {
        // A card without VERSION follows 2.1; the line may stand anywhere in the card.
        for (const Line& line : lines) {
            if (!EqualsAsciiIgnoreCase(line.name, "VERSION")) continue;
            const std::string_view version = Trim(line.value);
            m_escapedText = version.starts_with('3') || version.starts_with('4');
            m_version4 = version.starts_with('4');
        }
    }

    void ReadInto(VCardEntryBuilder& builder) {
        for (const Line& line : m_lines) ReadLine(line, builder);
    }

  private:
    void ReadLine(const Line& line, VCardEntryBuilder& builder) {
        const std::string_view name = line.name;
        if (!GivesToTheEntry(name)) return;
        const bool photo = EqualsAsciiIgnoreCase(name, "PHOTO");
        const LineParameters parameters = ReadParameters(line.parameters);
        std::string bytes;
        if (line.base64) {
            auto decoded = DecodeBase64(line.value, true);
            if (!decoded) return;
            if (photo) {
                builder.AddPhoto(std::move(*decoded));
                return;
            }
            bytes.assign(decoded->begin(), decoded->end());
        } else {
            bytes = UnfoldValue(line.value, line.quotedPrintable, m_escapedText, m_storage);
        }
        if (photo) {
            // A picture given only as a URL is not fetched.
            if (auto data = DataUriBytes(bytes)) builder.AddPhoto(std::move(*data));
            return;
        }
        // Escapes and parts are read in characters, after the bytes are decoded: a trail byte
        // of a multibyte set may be "\" or ";".
        const std::string text = DecodeText(bytes, parameters.charset);
        if (ReadExactValue(name, Unescaped(text, m_escapedText), builder)) return;
        const Preference preference = m_version4 ? parameters.pref : parameters.typePref ? 1 : 0;
        if (EqualsAsciiIgnoreCase(name, "FN")) {
            builder.AddFullName(Unescaped(text, m_escapedText));
        } else if (EqualsAsciiIgnoreCase(name, "N")) {
            builder.AddName(SplitName(text));
        } else if (EqualsAsciiIgnoreCase(name, "ORG")) {
            builder.AddOrganization(
                Unescaped(std::string_view(text).substr(0, PartEnd(text, 0)), m_escapedText));
        } else if (EqualsAsciiIgnoreCase(name, "EMAIL")) {
            builder.AddEmail(Unescaped(text, m_escapedText), preference);
        } else if (EqualsAsciiIgnoreCase(name, "TEL")) {
            builder.AddTelephone(Unescaped(text, m_escapedText), preference);
        } else if (EqualsAsciiIgnoreCase(name, "NOTE")) {
            builder.AddNote(Unescaped(text, m_escapedText));
        } else {
            builder.AddMessaging(Unescaped(text, m_escapedText), preference);
        }
    }

    // The exact values that this book's export writes.
    static bool ReadExactValue(std::string_view name, std::string_view text,
                               VCardEntryBuilder& builder) {
        if (EqualsAsciiIgnoreCase(name, "X-VELMORA-ADDRESS")) {
            builder.SetExactAddress(text);
        } else if (EqualsAsciiIgnoreCase(name, "X-VELMORA-CONNECT-TYPE")) {
            builder.SetExactConnectType(text);
        } else {
            return false;
        }
        return true;
    }

    static bool GivesToTheEntry(std::string_view name) {
        for (const std::string_view known :
             {"FN", "N", "ORG", "EMAIL", "TEL", "IMPP", "X-SIP", "NOTE", "PHOTO",
              "X-VELMORA-ADDRESS", "X-VELMORA-CONNECT-TYPE"}) {
            if (EqualsAsciiIgnoreCase(name, known)) return true;
        }
        return false;
    }

    // The parts of N, split at unescaped semicolons; parts beyond the fifth are left out.
    VCardEntryBuilder::NameParts SplitName(const std::string& text) const {
        VCardEntryBuilder::NameParts parts;
        std::size_t start = 0;
        for (std::string& part : parts) {
            if (start > text.size()) break;
            const std::size_t end = PartEnd(text, start);
            part = NamePart(std::string_view(text).substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }

    // One part of N. In 3.0 and 4.0 a part may hold several names separated by unescaped
    // commas ("Philip,Paul"), which a person reads with blanks between them.
    std::string NamePart(std::string_view part) const {
        if (!m_escapedText) return Unescaped(part, false);
        std::string joined;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= part.size(); ++i) {
            if (i < part.size() && part[i] == '\\') {
                ++i;
                continue;
            }
            if (i < part.size() && part[i] != ',') continue;
            const std::string name = Unescaped(Trim(part.substr(start, i - start)), true);
            if (!name.empty()) joined += (joined.empty() ? "" : " ") + name;
            start = i + 1;
        }
        return joined;
    }

    const std::vector<Line>& m_lines;
    bool m_escapedText = false;
    bool m_version4 = false;
    std::string m_storage;
};

// The texts of an msv card: the syntax has no charset, no version and no escapes beyond
// those its reader has undone.
void ReadMsvCard(const VCardObject& card, VCardEntryBuilder& builder) {
    const auto nameParts = MimeParts(MimePropertyKind::Name);
    const auto organizationParts = MimeParts(MimePropertyKind::Organization);
    // N and O give one part property each; a line's parts share its node.
    std::vector<const VCardNode*> nameNodes;
    std::map<const VCardNode*, VCardEntryBuilder::NameParts> names;
    PropertyWalker walker(card.FindBody("en-US"));
    const VCardNode* node = nullptr;
    while (const VCardProperty* property = walker.NextProperty(&node)) {
        const std::string_view name = property->Name();
        if (name == pdi::kPhoto) {
            if (const VCardValue* picture = property->FindValue(pdi::kGifType)) {
                builder.AddPhoto(picture->Bytes());
            }
            continue;
        }
        const VCardValue* value = property->FindValue(pdi::kStrIdxType);
        if (!value) continue;
        const std::string text = VCardEntryReader::TextFromUnits(value->Units());
        const Preference preference = node->FindProperty(kPrefFlag) ? 1 : 0;
        if (name == pdi::kFn) {
            builder.AddFullName(text);
        } else if (name == kEmail) {
            builder.AddEmail(text, preference);
        } else if (name == kTel) {
            builder.AddTelephone(text, preference);
        } else if (name == kNote) {
            builder.AddNote(text);
        } else if (name == organizationParts[0]) {
            builder.AddOrganization(text);
        } else if (const auto part = std::find(nameParts.begin(), nameParts.end(), name);
                   part != nameParts.end()) {
            if (!names.contains(node)) nameNodes.push_back(node);
            names[node][static_cast<std::size_t>(part - nameParts.begin())] = text;
        }
    }
    for (const VCardNode* nameNode : nameNodes) builder.AddName(names[nameNode]);
}

}  // namespace

std::string VCardEntryReader::TextFromUnits(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(units.size());
    for (const char16_t unit : units) {
        if (unit == kLineSeparator) {
            bytes += '\n';
        } else if (unit == kParagraphSeparator) {
            bytes += '\r';
        } else if (unit <= 0xFF) {
            bytes += static_cast<char>(unit);
        }
    }
    return platform::text::FromLegacy8Bit(bytes);
}

std::optional<VCardEntry> VCardEntryReader::Read(std::string_view fileBytes,
                                                 std::vector<std::string>* msvMessages) {
    std::string storage;
    const std::string_view text = FileTextForReaders(fileBytes, storage);
    VCardEntryBuilder builder;
    std::unique_ptr<VCardObject> card;
    std::vector<std::string> messages;
    if (ParseMsv(text.data(), text.size(), card, &messages)) {
        if (msvMessages) *msvMessages = std::move(messages);
        if (card) ReadMsvCard(*card, builder);
        return builder.Build();
    }
    card.reset();
    std::vector<Line> lines;
    const MimeLineHandler keep = [&lines](const MimeLine& line) {
        lines.push_back({line.name,
                         std::vector<std::string>(line.parameters.begin(), line.parameters.end()),
                         line.value, line.quotedPrintable, line.base64});
    };
    if (!ParseMime(text.data(), text.size(), card, keep)) return std::nullopt;
    MimeCardReader(lines).ReadInto(builder);
    return builder.Build();
}

}  // namespace vcard
