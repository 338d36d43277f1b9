// The order of sorted lists: an ICU collator at secondary strength (case ignored, accents
// count) for the locale the environment names, the root order for C, POSIX or none.
#include "platform/text/Collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::text::CollationLocale;
using platform::text::ListCollator;

// Sorts its own copy of the texts. The sort is stable, so texts that compare equal keep their
// input order, which the expected list with adam before Adam relies on.
std::vector<std::string> Sorted(std::vector<std::string> texts, const ListCollator& collator) {
    std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        return collator.Compare(a, b) < 0;
    });
    return texts;
}

// Sorts by comparing keys with plain <, which must give the same list as Sorted does.
std::vector<std::string> SortedByKey(std::vector<std::string> texts, const ListCollator& collator) {
    std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        return collator.Key(a) < collator.Key(b);
    });
    return texts;
}

// The first variable that is neither null nor empty decides, even when it names C: C.UTF-8 in
// lcAll gives the root order although lcCollate names Swedish. The codeset and modifier are
// dropped, so de_DE.UTF-8@euro becomes de_DE.
TEST(Collation, LocaleComesFromLcAllThenLcCollateThenLang) {
    struct Case {
        const char* lcAll;
        const char* lcCollate;
        const char* lang;
        const char* expected;
    };
    for (const Case& c : {
             Case{nullptr, nullptr, nullptr, ""},
             Case{"", "", "", ""},
             Case{"C.UTF-8", "sv_SE.UTF-8", "de_DE.UTF-8", ""},
             Case{nullptr, nullptr, "POSIX", ""},
             Case{"C", nullptr, nullptr, ""},
             Case{"", "sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE"},
             Case{nullptr, nullptr, "de_DE.UTF-8@euro", "de_DE"},
             Case{"fr_CA", "sv_SE", nullptr, "fr_CA"},
         }) {
        // A std::string cannot be built from a null pointer, so an unset variable is shown as a
        // dash.
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " +
                     (c.lcCollate ? c.lcCollate : "-") + " / " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(CollationLocale(c.lcAll, c.lcCollate, c.lang), c.expected);
    }
}

TEST(Collation, RootOrderPutsAccentedNamesInTheirLettersAndIgnoresCase) {
    const ListCollator root("");
    const std::vector<std::string> names{
        "Zed",
        "\xC3\x89mile" /* Émile */,
        "adam",
        "\xC3\x98yvind" /* Øyvind */,
        "Oscar",
        "emile",
        "\xC3\xA9lodie" /* élodie */,
        "Adam",
        "EMMA",
    };
    // Letters decide first: élodie comes before emile because l precedes m, whatever the accent.
    // The accent separates only emile and Émile, whose letters are the same. Case does not count,
    // so adam and Adam stay in input order.
    const std::vector<std::string> expected{
        "adam", "Adam",  "\xC3\xA9lodie", "emile", "\xC3\x89mile",
        "EMMA", "Oscar", "\xC3\x98yvind", "Zed",
    };
    EXPECT_EQ(Sorted(names, root), expected);
    EXPECT_EQ(SortedByKey(names, root), expected) << "keys order as the comparison does";

    EXPECT_EQ(root.Compare("adam", "ADAM"), 0) << "case is ignored";
    EXPECT_LT(root.Compare("emile", "\xC3\xA9mile"), 0) << "an accent counts after the letters";
    EXPECT_EQ(root.Key("Anna"), root.Key("aNNA"));
    EXPECT_LT(root.Compare("", "a"), 0);
}

TEST(Collation, LocaleOrderFollowsTheLanguage) {
    // Swedish puts Ö after Z; the root order keeps it among the O names.
    const std::vector<std::string> names{
        "\xC3\x96"
        "berg",
        "Zander", "Olsson"};
    // Ö counts as an O here, and b precedes l, so Öberg comes first. The literals are split
    // because the b of berg is a hex digit and would extend the escape.
    EXPECT_EQ(Sorted(names, ListCollator("")), (std::vector<std::string>{"\xC3\x96"
                                                                         "berg",
                                                                         "Olsson", "Zander"}));
    EXPECT_EQ(Sorted(names, ListCollator("sv_SE")), (std::vector<std::string>{"Olsson", "Zander",
                                                                              "\xC3\x96"
                                                                              "berg"}));
}

// 0xC9 starts a two-byte UTF-8 sequence, but m cannot continue it, so the text is not valid UTF-8.
TEST(Collation, TextThatIsNotUtf8IsOrderedAsWindows1252) {
    const ListCollator root("");
    // "\xC9mile" is Émile in Windows-1252.
    EXPECT_EQ(root.Compare("\xC9mile", "\xC3\x89mile"), 0);
    EXPECT_EQ(root.Key("\xC9mile"), root.Key("\xC3\x89mile"));
}

TEST(Collation, TheUsersOrderIsTheRootOrderUnderCUtf8) {
    // The test environment sets LC_ALL=C.UTF-8, as a machine with only that locale has.
    std::vector<std::string> names{"Zed", "\xC3\x89mile", "Adam"};
    // CollateLess and CollationKey take no collator and use the order of the environment.
    // Comparing bytes would put Émile last, as 0xC3 is greater than Z.
    std::stable_sort(names.begin(), names.end(), platform::text::CollateLess);
    EXPECT_EQ(names, (std::vector<std::string>{"Adam", "\xC3\x89mile", "Zed"}));
    EXPECT_LT(platform::text::CollationKey("Adam"), platform::text::CollationKey("\xC3\x89mile"));
}

}  // namespace
