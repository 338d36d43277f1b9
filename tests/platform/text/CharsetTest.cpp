/*
 * Checks the decoding of legacy character sets and UTF-16 into UTF-8, and the test for text
 * written in CJK script. DecodeCharset tells two failures apart: a set it does not know gives no
 * result, while bytes it cannot map still give a text, with U+FFFD in their place.
 */
#include "platform/text/Charset.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(CharsetTest, DecodesTheSetsThatCardsName) {
    struct Case {
        const char* charset;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        // ソ and 表: their second byte is 0x5C, a backslash in ASCII.
        {"Shift_JIS", "\x83\x5C\x95\x5C", "\xE3\x82\xBD\xE8\xA1\xA8"},
        {"SJIS", "\x83\x5C", "\xE3\x82\xBD"},
        {"ISO-2022-JP", "\x1B$B%;\x1B(B", "\xE3\x82\xBB"},  // セ, written with ";"
        {"EUC-JP", "\xA5\xBB", "\xE3\x82\xBB"},
        {"GB2312", "\xD6\xD0", "\xE4\xB8\xAD"},  // 中
        {"Big5", "\xA4\xA4", "\xE4\xB8\xAD"},
        {"EUC-KR", "\xB0\xA1", "\xEA\xB0\x80"},  // 가
        {"iso-8859-2",
         "\xA3\xF3"
         "d\xBC",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA"},  // Łódź
        {"KOI8-R", "\xF0\xD5\xDB\xCB\xC9\xCE", "\xD0\x9F\xD1\x83\xD1\x88\xD0\xBA\xD0\xB8\xD0\xBD"},
        {"windows-1251", "\xC0", "\xD0\x90"},
        {"UTF-8", "Ren\xC3\xA9", "Ren\xC3\xA9"},
        {"Shift_JIS", "", ""},
    };
    for (const auto& c : cases) {
        const auto text = DecodeCharset(c.bytes, c.charset);
        // ASSERT rather than EXPECT, because the next line dereferences the result.
        ASSERT_TRUE(text) << c.charset;
        EXPECT_EQ(*text, c.utf8) << c.charset;
    }
}

TEST(CharsetTest, UnknownSetsAndUnmappedBytes) {
    EXPECT_FALSE(DecodeCharset("abc", "X-NO-SUCH-SET"));
    EXPECT_FALSE(DecodeCharset("abc", ""));
    // A lead byte without its trail byte is one replacement character.
    EXPECT_EQ(DecodeCharset("a\x83", "Shift_JIS"), "a\xEF\xBF\xBD");
}

TEST(CharsetTest, Utf16InEitherOrder) {
    // The length is given because the bytes contain zeros, at which a string built from the
    // pointer alone would end. The second argument is true for big-endian.
    EXPECT_EQ(FromUtf16(std::string("A\0\xE9\0", 4), false), "A\xC3\xA9");
    EXPECT_EQ(FromUtf16(std::string("\0A\0\xE9", 4), true), "A\xC3\xA9");
    // A surrogate pair, an unpaired surrogate and an odd last byte.
    EXPECT_EQ(FromUtf16(std::string("\x3D\xD8\x00\xDE", 4), false), "\xF0\x9F\x98\x80");
    // The literal is split because A is a hex digit and would run on into the escape before it.
    // The unit 0xD83D lacks its second half, so it becomes U+FFFD, and the A after it survives.
    EXPECT_EQ(FromUtf16(std::string("\x3D\xD8"
                                    "A\0",
                                    4),
                        false),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(FromUtf16(std::string("A\0B", 3), false), "A\xEF\xBF\xBD");
}

TEST(CharsetTest, CjkScript) {
    EXPECT_TRUE(IsWrittenInCjkScript("\xE5\xB1\xB1\xE7\x94\xB0"));  // 山田
    EXPECT_TRUE(IsWrittenInCjkScript("\xE3\x82\xBD\xE3\x83\xBC"));  // ソー
    EXPECT_TRUE(IsWrittenInCjkScript("\xEA\xB9\x80"));              // 김
    EXPECT_FALSE(IsWrittenInCjkScript("Smith"));
    // One CJK character is not enough when Latin text follows it.
    EXPECT_FALSE(IsWrittenInCjkScript("\xE5\xB1\xB1 Smith"));
    EXPECT_FALSE(IsWrittenInCjkScript(""));
    EXPECT_FALSE(IsWrittenInCjkScript("\xE5\xB1"));  // cut short
}
