/*
 * Converts bytes of other encodings to UTF-8 and tests which scripts a UTF-8 text uses. Both
 * decoders first build UTF-16 units, DecodeCharset through an ICU converter and FromUtf16 by
 * pairing bytes, and then share ToUtf8 for the last step. Undecodable input turns into U+FFFD
 * along the way instead of ending the conversion.
 */
#include "platform/text/Charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>
#include <vector>

namespace platform::text {
namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

std::string ToUtf8(const std::u16string& units) {
    std::string out;
    if (units.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // The first call has no buffer and only measures: ICU reports the length together with an
    // overflow status, which is expected here. The second call fills a buffer of exactly that
    // size; the missing terminator is merely a warning to ICU.
    u_strToUTF8WithSub(nullptr, 0, &length, units.data(), static_cast<int32_t>(units.size()),
                       0xFFFD, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return out;
    out.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, &length, units.data(),
                       static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) out.clear();
    return out;
}

// Bytes that do not map become U+FFFD, never the set's own substitute such as U+001A.
void ReplaceUnmapped(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                     UConverterCallbackReason reason, UErrorCode* status) {
    // The later reasons are reset, close and clone notices, not bytes to replace.
    if (reason > UCNV_IRREGULAR) return;
    static const UChar kReplacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

}  // namespace

std::optional<std::string> DecodeCharset(std::string_view bytes, std::string_view charset) {
    // ICU wants a zero-terminated name, which a string_view does not promise.
    const std::string name(charset);
    UErrorCode status = U_ZERO_ERROR;
    const Converter converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter) return std::nullopt;
    ucnv_setToUCallBack(converter.get(), ReplaceUnmapped, nullptr, nullptr, nullptr, &status);
    std::u16string units(bytes.size() + 16, u'\0');
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    std::size_t written = 0;
    while (true) {
        // Taken afresh in each round, because the resize below may move the buffer. The source
        // pointer and the converter keep their place, so a full buffer continues where it stopped.
        UChar* target = units.data() + written;
        status = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, units.data() + units.size(), &source, sourceEnd,
                       nullptr, true, &status);
        written = static_cast<std::size_t>(target - units.data());
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        units.resize(2 * units.size());
    }
    if (U_FAILURE(status)) return std::nullopt;
    units.resize(written);
    return ToUtf8(units);
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    // The bytes 20 AC give U+20AC in big-endian order and U+AC20 in little-endian order. A
    // byte-order mark is not looked for and is converted like other units.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    if (bytes.size() % 2 != 0) units += u'\uFFFD';
    return ToUtf8(units);
}

bool IsWrittenInCjkScript(std::string_view utf8) {
    bool cjk = false;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        // Ill-formed UTF-8 counts as not CJK, however much CJK text came before it.
        if (c < 0) return false;
        UErrorCode status = U_ZERO_ERROR;
        switch (uscript_getScript(c, &status)) {
            case USCRIPT_HAN:
            case USCRIPT_HIRAGANA:
            case USCRIPT_KATAKANA:
            case USCRIPT_HANGUL:
                cjk = true;
                break;
            // Neutral characters neither prove nor disprove: "東京 3" is true, "東京 Tokyo" is false,
            // and digits alone leave the result false.
            case USCRIPT_COMMON:
            case USCRIPT_INHERITED:
                break;
            default:
                return false;
        }
    }
    return cjk;
}

}  // namespace platform::text
