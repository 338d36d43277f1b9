/*
 * Checks that Trim removes the given blanks from both ends and TrimRight from the end only,
 * leaving those inside the text.
 */
#include "platform/text/Trim.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(TrimTest, OnlyTheNamedBlanksGoAndOnlyAtTheEnds) {
    struct Case {
        std::string_view text;
        std::string_view blanks;
        std::string_view trimmed;
        std::string_view trimmedRight;
    };
    // Trimming stops at the first character that is not in blanks: with space and tab only, the
    // last \r also keeps the space before it.
    const Case cases[] = {
        {"", " \t", "", ""},
        {" \t ", " \t", "", ""},
        {"  a b\t", " \t", "a b", "  a b"},
        {"a", " \t", "a", "a"},
        // A blank the format does not allow is part of the text.
        {"\r\nkey \r", " \t", "\r\nkey \r", "\r\nkey \r"},
        {"\r\nkey \r", " \t\r\n", "key", "\r\nkey"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trim(c.text, c.blanks), c.trimmed) << c.text;
        EXPECT_EQ(TrimRight(c.text, c.blanks), c.trimmedRight) << c.text;
    }
}
