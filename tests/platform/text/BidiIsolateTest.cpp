/*
 * Checks that IsolateBidi leaves plain left-to-right text alone and wraps text with right-to-left
 * letters or direction controls in FSI and PDI, with each isolate inside the wrapper closed.
 */
#include "platform/text/BidiIsolate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::text::IsolateBidi;

// Macros, so that the compiler joins them to the literals beside them. Each escape ends with its
// own literal, which keeps the f of fdp.exe out of the one in RLO.
#define FSI "\xe2\x81\xa8"
#define PDI "\xe2\x81\xa9"
#define RLO "\xe2\x80\xae"
#define RLI "\xe2\x81\xa7"

TEST(BidiIsolate, TextsThatCouldReorderTheSentenceAroundThemAreIsolated) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"left-to-right text stays as it is", "Ann Smith 12 (x).vcf", "Ann Smith 12 (x).vcf"},
        {"an invalid byte stays too", "M\xfcller", "M\xfcller"},
        {"an override", RLO "fdp.exe", FSI RLO "fdp.exe" PDI},
        {"Hebrew letters", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 1",
         FSI "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 1" PDI},
        {"a pop that would close the wrapper is left out", "a" PDI RLO "b", FSI "a" RLO "b" PDI},
        {"an isolate left open is closed", RLI "a", FSI RLI "a" PDI PDI},
        {"a balanced isolate is kept", RLI "a" PDI "b", FSI RLI "a" PDI "b" PDI},
    };
    for (const Case& c : cases) EXPECT_EQ(IsolateBidi(c.text), c.expected) << c.name;
}

}  // namespace
