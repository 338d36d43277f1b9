// Keywords of one character on a directory whose root DSE says that every user carries their
// characters (start-directory --characters-kept, the sample users): the search asks for the
// character among them too, which slapd answers from an index, and finds exactly the users, in
// the same order, that the search without it finds on the same users elsewhere.
#include "support/UlsDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

const std::string kHost = "127.0.0.1";

bool AsksForCharacters(const std::string& filter) {
    return filter.find("ulsCharacters=") != std::string::npos;
}

TEST(UlsCharactersTest, OneCharacterKeywordsFindTheSameUsersThroughTheCharacters) {
    ScratchDirectory kept;
    ASSERT_TRUE(kept.Start({}, {"--characters-kept"}));
    // The suite's directory serves the same sample users without saying so.
    const int elsewhere = SharedDirectoryPort();
    int asked = 0;
    for (int c = '!'; c <= '~'; ++c) {
        const std::string keyword(1, static_cast<char>(c));
        SCOPED_TRACE(keyword);
        const UlsAnswer through = RunQuery(kHost, kept.Port(), keyword);
        const UlsAnswer plain = RunQuery(kHost, elsewhere, keyword);
        ASSERT_TRUE(through.ended && plain.ended);
        EXPECT_EQ(through.end, plain.end);
        EXPECT_EQ(Names(through.results), Names(plain.results));
        if (c != '@') ++asked;  // "@" is an e-mail address, looked up as one
    }
    for (const char* keyword : {"ab", "", "an", "\xC3\xA9"}) {
        EXPECT_EQ(Names(RunQuery(kHost, kept.Port(), keyword).results),
                  Names(RunQuery(kHost, elsewhere, keyword).results))
            << keyword;
    }
    const std::vector<std::string> searches = kept.LoggedSearches();
    EXPECT_EQ(std::count_if(searches.begin(), searches.end(), AsksForCharacters), asked);
    EXPECT_TRUE(std::any_of(searches.begin(), searches.end(), [](const std::string& filter) {
        return filter.find("(ulsCharacters=q)(|(ulsName=*q*)(ulsEmail=*q*))") != std::string::npos;
    }));
}

// A directory that does not say so is searched as ever, though its schema has the characters.
TEST(UlsCharactersTest, ADirectoryThatDoesNotSaySoIsSearchedWithoutThem) {
    ScratchDirectory plain;
    ASSERT_TRUE(plain.Start());
    for (const char* keyword : {"q", "a", "*"})
        ASSERT_TRUE(RunQuery(kHost, plain.Port(), keyword).ended);
    const std::vector<std::string> searches = plain.LoggedSearches();
    EXPECT_GE(searches.size(), 3u);
    EXPECT_TRUE(std::none_of(searches.begin(), searches.end(), AsksForCharacters));
}

}  // namespace
