/*
 * Checks UTF-8 validation, the conversion of 8-bit text to UTF-8, matching without regard to case,
 * and cutting by characters or by bytes.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Utf8Test, ValidityRejectsOverlongSurrogatesAndTruncation) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"Z\xC3\xA9lie", true},
        {"\xE2\x80\xA8", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xE9", false},              // Latin-1 e acute
        {"\xC0\xAF", false},          // overlong slash
        {"\xED\xA0\x80", false},      // surrogate
        {"\xE2\x80", false},          // cut short
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8Test, LegacyTextIsReadAsWindows1252) {
    EXPECT_EQ(FromLegacy8Bit("Z\xE9lie"), "Z\xC3\xA9lie");
    EXPECT_EQ(FromLegacy8Bit("\x80"), "\xE2\x82\xAC");  // euro sign
    // Text that is already valid UTF-8 passes through unchanged; reading it as Windows-1252 would
    // turn the é into two characters.
    EXPECT_EQ(FromLegacy8Bit("Z\xC3\xA9lie"), "Z\xC3\xA9lie");
    // Windows-1252 assigns no character to 0x81, so it becomes the control U+0081. Latin-1 maps
    // each byte to the code point of the same number, so there 0x80 is U+0080 and not the euro
    // sign.
    EXPECT_EQ(FromWindows1252("\x81"), "\xC2\x81");
    EXPECT_EQ(FromLatin1("\x80\xFF"), "\xC2\x80\xC3\xBF");
}

TEST(Utf8Test, CaseFoldingIsUnicode) {
    EXPECT_TRUE(EqualsIgnoreCase("JOHN", "john"));
    EXPECT_TRUE(EqualsIgnoreCase("\xC3\x89LODIE", "\xC3\xA9lodie"));  // E acute
    // ß folds to ss, so the text is compared as strasse. The literal is split because e is a hex
    // digit.
    EXPECT_TRUE(
        StartsWithIgnoreCase("Stra\xC3\x9F"
                             "e",
                             "STRASS"));
    EXPECT_FALSE(StartsWithIgnoreCase("Jo", "john"));
    EXPECT_TRUE(StartsWithIgnoreCase("anything", ""));
}

TEST(Utf8Test, CharactersAreCountedAndCutWhole) {
    EXPECT_EQ(CharacterCount("Z\xC3\xA9lie"), 5u);
    // Two characters are three bytes here, as é takes two.
    EXPECT_EQ(LeftCharacters("Z\xC3\xA9lie", 2), "Z\xC3\xA9");
    EXPECT_EQ(LeftCharacters("abc", 10), "abc");
}

TEST(Utf8Test, ABoundInBytesNeverCutsACharacterAndNeverCutsBadTextToNothing) {
    const std::string four = "a\xF0\x9F\x98\x80z";  // a, a four-byte character, z
    struct Case {
        std::string text;
        std::size_t bound;
        std::string kept;
    };
    // The emoji in four fills bytes 2 to 5, so bounds of 2 to 4 keep only the a, and 5 keeps both.
    // Stepping back over all the continuation bytes would leave nothing of the first text that is
    // not UTF-8.
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"Z\xC3\xA9lie", 2, "Z"},
        {"Z\xC3\xA9lie", 3, "Z\xC3\xA9"},
        {four, 1, "a"},
        {four, 2, "a"},
        {four, 4, "a"},
        {four, 5, "a\xF0\x9F\x98\x80"},
        {"abc", 0, ""},
        // Not UTF-8: a run of continuation bytes is cut where the bound falls.
        {std::string(10, '\x80'), 6, std::string(6, '\x80')},
        {"a" + std::string(10, '\x80'), 6, "a" + std::string(5, '\x80')},
    };
    for (const Case& c : cases) EXPECT_EQ(LeftBytes(c.text, c.bound), c.kept) << c.bound;
}
