/*
 * Turns the raw bytes of a card into one UTF-8 name. ReadCardName settles which reader's tree is
 * used and walks one body of it; for each full-name text, CharsetOf looks ahead in the same node
 * for the character set, and ConvertName turns the units back into bytes, decodes them and cuts
 * the result. Nothing is kept between calls.
 */
#include "vcard/VCardNameReader.h"

#include "platform/text/Utf8.h"
#include "vcard/MimeReader.h"
#include "vcard/MsvReader.h"
#include "vcard/MsvTables.h"
#include "vcard/PdiNames.h"
#include "vcard/PropertyWalker.h"
#include "vcard/VCardText.h"

namespace vcard {
namespace {

std::string Decode(std::string_view bytes, std::string_view charset) {
    using namespace platform::text;
    if (EqualsAsciiIgnoreCase(charset, "ISO-8859-1") || EqualsAsciiIgnoreCase(charset, "LATIN1") ||
        EqualsAsciiIgnoreCase(charset, "ISO8859-1")) {
        return FromLatin1(bytes);
    }
    if (EqualsAsciiIgnoreCase(charset, "WINDOWS-1252") ||
        EqualsAsciiIgnoreCase(charset, "CP1252")) {
        return FromWindows1252(bytes);
    }
    // UTF-8, US-ASCII, none or unknown: UTF-8 when the bytes are valid, Windows-1252 when not.
    return FromLegacy8Bit(bytes);
}

}  // namespace

std::string VCardNameReader::CharsetOf(const VCardNode& node, const VCardProperty& property) {
    const auto& properties = node.Properties();
    // The position comes from pointer arithmetic, so `property` must be an element of this node's
    // own list, not a copy or a property of another node.
    std::size_t index = static_cast<std::size_t>(&property - properties.data());
    // The parameters of a line follow its data: flags, then CHARSET and LANGUAGE.
    for (++index; index < properties.size(); ++index) {
        const VCardProperty& next = properties[index];
        if (next.Name() == pdi::kCharset) {
            const VCardValue* text = next.FindValue(pdi::kStrIdxType);
            return text ? FromUnits(text->Units()) : std::string();
        }
        // Anything but a language or a flag starts the next line, whose CHARSET must not be taken
        // for this one.
        if (next.Name() != pdi::kLanguage && !next.FindValue(pdi::kFlagsType)) break;
    }
    return {};
}

std::string VCardNameReader::ConvertName(std::u16string_view units, std::string_view charset) {
    std::string bytes;
    bytes.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // The paragraph separator stands for CR and the line separator for LF: paragraph then line
        // gives one "\r\n", line then paragraph gives two.
        if (unit == kLineSeparator || unit == kParagraphSeparator) {
            // CR LF is one line break; any other separator is one on its own.
            if (unit == kParagraphSeparator && i + 1 < units.size() &&
                units[i + 1] == kLineSeparator) {
                ++i;
            }
            bytes += "\r\n";
        } else if (unit <= 0xFF) {
            bytes += static_cast<char>(unit);
        }
    }
    // Decoded only once all bytes are gathered, as one character may span several units; cutting
    // afterwards counts characters, not bytes.
    const std::string name = Decode(bytes, charset);
    return std::string(platform::text::LeftCharacters(name, kMaxNameCharacters));
}

std::optional<std::string> VCardNameReader::ReadCardName(std::string_view bytes) {
    std::unique_ptr<VCardObject> card;
    if (!ParseMsv(bytes.data(), bytes.size(), card)) {
        // Drops whatever the refused parse left, so that it can't pass for the mime reader's card.
        card.reset();
        if (!ParseMime(bytes.data(), bytes.size(), card)) return std::nullopt;
    }
    std::string name;
    if (!card) return name;
    PropertyWalker walker(card->FindBody("en-US"));
    const VCardNode* node = nullptr;
    while (const VCardProperty* property = walker.NextProperty(&node)) {
        if (property->Name() != pdi::kFn) continue;
        const VCardValue* value = property->FindValue(pdi::kStrIdxType);
        if (!value) continue;
        // Each later full name replaces the earlier one, even when its text is empty.
        name = ConvertName(value->Units(), CharsetOf(*node, *property));
    }
    return name;
}

}  // namespace vcard
