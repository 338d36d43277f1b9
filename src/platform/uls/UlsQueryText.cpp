/*
 * Turns a typed query into a value, a kind and a batch number, and escapes values for search
 * filters. The text is parsed from its end: trailing digits first, then the mark before them, and
 * what remains is converted to UTF-8 and classified.
 */
#include "platform/uls/UlsQueryText.h"

#include "platform/text/Trim.h"
#include "platform/text/Utf8.h"

#include <limits>

namespace platform::uls {
namespace {

constexpr std::string_view kOffset = "OFFSET:=";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) { return platform::text::Trim(text, " \t\r\n"); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::uint64_t ParseBatch(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the sum cannot wrap: after 1844674407370955161 a digit 5
        // still fits, while 6 gives the maximum.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::numeric_limits<std::uint64_t>::max();
        }
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

UlsQuery ParseQueryText(std::string_view text) {
    UlsQuery query;
    std::string_view rest = Trim(text);
    std::size_t digitsStart = rest.size();
    while (digitsStart > 0 && IsDigit(rest[digitsStart - 1])) --digitsStart;
    // A mark without digits, or digits without a mark, stays part of the value.
    if (digitsStart < rest.size() && digitsStart >= kOffset.size() &&
        rest.substr(digitsStart - kOffset.size(), kOffset.size()) == kOffset) {
        const std::size_t markStart = digitsStart - kOffset.size();
        // In "smith OFFSET:=2" the digits start at 14 and the mark at 6, after a blank, giving
        // batch 2 and "smith"; "xOFFSET:=2" stays whole.
        if (markStart == 0 || IsBlank(rest[markStart - 1])) {
            query.batch = ParseBatch(rest.substr(digitsStart));
            rest = Trim(rest.substr(0, markStart));
        }
    }
    query.value = text::FromLegacy8Bit(rest);
    query.kind = query.value.find('@') != std::string::npos ? UlsQuery::Kind::Email
                                                            : UlsQuery::Kind::Keyword;
    return query;
}

std::string EscapeFilterValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
            const auto byte = static_cast<unsigned char>(c);
            out += '\\';
            // High half first: "*" is 0x2a, so 2 and then a.
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace platform::uls
