#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::uls {

// What a query text asks for.
struct UlsQuery {
    enum class Kind { Keyword, Email };
    Kind kind = Kind::Keyword;
    std::string value;        // trimmed; UTF-8
    std::uint64_t batch = 0;  // 0: the first 25 users
};

// Reads a query text: a final "OFFSET:=" with digits, at the start or after a blank, gives the
// batch and is taken off; blanks around the rest are trimmed; a rest with "@" is an exact
// e-mail address, any other rest a keyword (empty: every user). A batch number too large to
// count gives UINT64_MAX, which lies past the end of any directory.
UlsQuery ParseQueryText(std::string_view text);

// An assertion value escaped for a search filter: "*", "(", ")", "\" and NUL become "\2a",
// "\28", "\29", "\5c" and "\00", so no value can change the filter's structure.
std::string EscapeFilterValue(std::string_view value);

}  // namespace platform::uls
