/*
 * Checks the text functions at both ends of a query, without a server. What the user typed is
 * split into a kind, a value and a batch number; the value is later escaped before it goes into an
 * LDAP filter; and servers that failed are put into one readable sentence. The functions are
 * called directly with fixed inputs, so a failure here points to the text handling and not to the
 * network.
 */
#include "platform/uls/UlsQueryText.h"
#include "platform/uls/UnreachableServersText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using platform::uls::EscapeFilterValue;
using platform::uls::ParseQueryText;
using platform::uls::UlsQuery;

// In " smith \tOFFSET:=1" the suffix gives batch 1 and leaves " smith \t", which is then trimmed
// to "smith". A suffix that does not fit the form exactly stays in the value as ordinary text,
// with batch 0. An "@" in what remains makes it an e-mail query.
TEST(UlsQueryTextTest, OffsetIsTakenOffBeforeTheRestIsTrimmed) {
    constexpr auto kKeyword = UlsQuery::Kind::Keyword;
    constexpr auto kEmail = UlsQuery::Kind::Email;
    struct Case {
        std::string text;
        UlsQuery::Kind kind;
        std::string value;
        std::uint64_t batch;
    };
    const Case cases[] = {
        {"", kKeyword, "", 0},
        {"   ", kKeyword, "", 0},
        {"OFFSET:=1", kKeyword, "", 1},
        {"smith", kKeyword, "smith", 0},
        {" smith ", kKeyword, "smith", 0},
        {"\tsmith\r\n", kKeyword, "smith", 0},
        {"smith OFFSET:=2", kKeyword, "smith", 2},
        {"smith  OFFSET:=12 ", kKeyword, "smith", 12},
        {" smith \tOFFSET:=1", kKeyword, "smith", 1},
        {"smithOFFSET:=1", kKeyword, "smithOFFSET:=1", 0},  // not after a blank
        {"smith OFFSET:=", kKeyword, "smith OFFSET:=", 0},  // no digits
        {"smith OFFSET:=1x", kKeyword, "smith OFFSET:=1x", 0},
        {"OFFSET:=1 OFFSET:=2", kKeyword, "OFFSET:=1", 2},  // only the final one counts
        {"offset:=1", kKeyword, "offset:=1", 0},
        {"ann@uls.example", kEmail, "ann@uls.example", 0},
        {" ann@uls.example OFFSET:=3", kEmail, "ann@uls.example", 3},
        {"@", kEmail, "@", 0},
    };
    for (const Case& c : cases) {
        const UlsQuery query = ParseQueryText(c.text);
        EXPECT_EQ(query.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(query.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(query.batch, c.batch) << '"' << c.text << '"';
    }
    // A number too large for 64 bits stops at the maximum; wrapping round would land on some
    // unrelated batch.
    EXPECT_EQ(ParseQueryText("x OFFSET:=99999999999999999999999").batch,
              std::numeric_limits<std::uint64_t>::max());
}

TEST(UlsQueryTextTest, KeywordsThatAreNotUtf8AreReadAsWindows1252) {
    // \xE9 at the end of the text is not valid UTF-8, but in Windows-1252 it is é, which becomes
    // \xC3\xA9.
    EXPECT_EQ(ParseQueryText("Caf\xE9").value, "Caf\xC3\xA9");
}

TEST(UlsQueryTextTest, FilterValuesAreEscapedSoNoKeywordChangesTheFilter) {
    // The length is given because the string holds a NUL, at which the constructor would otherwise
    // stop and drop the "f".
    EXPECT_EQ(EscapeFilterValue(std::string("a*b(c)d\\e\0f", 11)), "a\\2ab\\28c\\29d\\5ce\\00f");
    EXPECT_EQ(EscapeFilterValue("Z\xC3\xA9lie"), "Z\xC3\xA9lie");
}

// The servers' names come from uls.dat and the reasons partly from the server: a RIGHT-TO-LEFT
// OVERRIDE in either must not reverse the rest of the sentence.
TEST(UlsQueryTextTest, UnreachableServersAreNamedIsolatedFiveAtMost) {
    using platform::uls::UnreachableServersText;
    struct Case {
        // Each pair is a server's name and the reason it failed; an empty reason leaves out the
        // parentheses.
        std::vector<std::pair<std::string, std::string>> servers;
        std::string text;
    };
    const Case cases[] = {
        {{{"ils.example", ""}}, "No directory server could be reached: ils.example."},
        {{{"\u202Eelpmaxe", "refused"}, {"b", "x\u202Ey"}},
         "No directory server could be reached: \u2068\u202Eelpmaxe\u2069 (refused), "
         "b (\u2068x\u202Ey\u2069)."},
        {{{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}, {"6", ""}, {"7", ""}},
         "No directory server could be reached: 1, 2, 3, 4, 5 and 2 more."},
    };
    for (const Case& c : cases) EXPECT_EQ(UnreachableServersText(c.servers), c.text);
}
