#pragma once

#include <string_view>

// The fixed names of the card tree: a common prefix and a suffix, compared as exact text.
#define VCARD_PDI(suffix) "+//ISBN 1-887687-00-9::versit::PDI//" suffix

namespace vcard::pdi {

inline constexpr std::string_view kPrefix = VCARD_PDI("");

inline constexpr std::string_view kRootObj = VCARD_PDI("RootObj");
inline constexpr std::string_view kBody = VCARD_PDI("Body");
inline constexpr std::string_view kBodyObj = VCARD_PDI("BodyObj");
inline constexpr std::string_view kPart = VCARD_PDI("Part");
inline constexpr std::string_view kPartObj = VCARD_PDI("PartObj");
inline constexpr std::string_view kObject = VCARD_PDI("Object");
inline constexpr std::string_view kNodeName = VCARD_PDI("NodeName");
inline constexpr std::string_view kLang = VCARD_PDI("LANG");
inline constexpr std::string_view kCs = VCARD_PDI("CS");
inline constexpr std::string_view kQp = VCARD_PDI("QP");
inline constexpr std::string_view kFn = VCARD_PDI("FN");
inline constexpr std::string_view kAgent = VCARD_PDI("AGENT");
inline constexpr std::string_view kLogo = VCARD_PDI("LOGO");
inline constexpr std::string_view kPhoto = VCARD_PDI("PHOTO");
inline constexpr std::string_view kSound = VCARD_PDI("SOUND");
inline constexpr std::string_view kKey = VCARD_PDI("KEY");
inline constexpr std::string_view kBase64 = VCARD_PDI("BASE64");
inline constexpr std::string_view kGif = VCARD_PDI("GIF");
inline constexpr std::string_view kWave = VCARD_PDI("WAVE");
// Parameters of the mime syntax that carry a text; each follows the property it belongs to.
inline constexpr std::string_view kCharset = VCARD_PDI("CHARSET");
inline constexpr std::string_view kLanguage = VCARD_PDI("LANGUAGE");

inline constexpr std::string_view kStrIdxType = VCARD_PDI("StrIdxType");
inline constexpr std::string_view kFlagsType = VCARD_PDI("FlagsType");
inline constexpr std::string_view kNextType = VCARD_PDI("NextType");
inline constexpr std::string_view kGifType = VCARD_PDI("GIFType");
inline constexpr std::string_view kWavType = VCARD_PDI("WAVType");
inline constexpr std::string_view kOctetsType = VCARD_PDI("OctetsType");
inline constexpr std::string_view kNullType = VCARD_PDI("NULL");

// The suffix of a fixed name; other names (extensions as written) come back unchanged.
constexpr std::string_view WithoutPrefix(std::string_view name) {
    return name.starts_with(kPrefix) ? name.substr(kPrefix.size()) : name;
}

}  // namespace vcard::pdi
