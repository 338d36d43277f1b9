/*
 * Runs the static SettingsFile readers and writers against a real Uls.ini in a temporary folder,
 * to which an environment variable points them. Two table-driven tests feed hand-written files to
 * the readers, one for numbers and one for texts, and delete the file before each row so that no
 * row sees another's keys. The other two drive the writers, then compare the file's text and read
 * values back. WriteSettings puts a decoy section above the real one, so a lookup that ignored
 * sections would show.
 */
#include "settings/SettingsFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;

// Points the configuration folder at a fresh temporary folder for one test.
class SettingsFileTest : public testing::Test {
  protected:
    // The SettingsFile functions take no path, so the variable has to be set before a test body
    // runs. Members are built before this body, so m_dir already has its path; the last argument,
    // 1, replaces a value inherited from the environment.
    SettingsFileTest() { ::setenv("VELMORA_CONFIG_DIR", m_dir.Path().c_str(), 1); }
    ~SettingsFileTest() override { ::unsetenv("VELMORA_CONFIG_DIR"); }

    // The given lines land in [Mirabold_Server]. A reader that took the first X_Position of the
    // file would answer 77 from [Other].
    void WriteSettings(const std::string& lines) {
        m_dir.WriteFile("Uls.ini", "[Other]\nX_Position=77\n[Mirabold_Server]\n" + lines);
    }
    std::string Settings() const { return m_dir.ReadFile("Uls.ini"); }

    TempDir m_dir;
};

TEST_F(SettingsFileTest, NumbersReadWithTheirBufferDefaultAndFallback) {
    struct Case {
        const char* title;
        std::function<std::int32_t()> read;
        std::string lines;  // empty: no Uls.ini
        std::int32_t expected;
    };
    // The X rows show a cut to four characters before the conversion, with the minus sign counted:
    // 12345 reads as 1234 and -1234 as -123. An absent or empty key gives 200 for a position and 0
    // for the page and the port.
    const std::vector<Case> cases = {
        {"X absent, no file", SettingsFile::ReadXPosition, "", 200},
        {"X absent", SettingsFile::ReadXPosition, "Y_Position=5\n", 200},
        {"X empty", SettingsFile::ReadXPosition, "X_Position=\n", 200},
        {"X zero", SettingsFile::ReadXPosition, "X_Position=0\n", 0},
        {"X five digits", SettingsFile::ReadXPosition, "X_Position=12345\n", 1234},
        {"X minus and four digits", SettingsFile::ReadXPosition, "X_Position=-1234\n", -123},
        {"X leading blank is trimmed", SettingsFile::ReadXPosition, "x_position=  42\n", 42},
        {"Y absent", SettingsFile::ReadYPosition, "", 200},
        {"Y negative", SettingsFile::ReadYPosition, "Y_Position=-5\n", -5},
        {"page absent", SettingsFile::ReadActivePage, "X_Position=3\n", 0},
        {"page empty", SettingsFile::ReadActivePage, "Active_Page=\n", 0},
        {"page not a number", SettingsFile::ReadActivePage, "Active_Page=abc\n", 0},
        {"page digits then text", SettingsFile::ReadActivePage, "Active_Page=2x\n", 2},
        {"port absent", SettingsFile::ReadDefaultPort, "", 0},
        {"port empty", SettingsFile::ReadDefaultPort, "DEFAULT_PORT=\n", 0},
        {"port", SettingsFile::ReadDefaultPort, "DEFAULT_PORT=1002\n", 1002},
        {"port beyond 32 bits clamps", SettingsFile::ReadDefaultPort,
         "DEFAULT_PORT=" + std::string(400, '9') + "\n", INT_MAX},
        {"negative port beyond 32 bits clamps", SettingsFile::ReadDefaultPort,
         "DEFAULT_PORT=-99999999999\n", INT_MIN},
        {"port of garbage", SettingsFile::ReadDefaultPort, "DEFAULT_PORT=\x01\xFF\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Removing a file that does not exist is no error, so the first row passes here too.
        std::filesystem::remove(m_dir / "Uls.ini");
        if (!c.lines.empty()) WriteSettings(c.lines);
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST_F(SettingsFileTest, TextsReplaceTheCallersTextOnlyWhenTheKeyHoldsSome) {
    struct Case {
        const char* title;
        std::function<void(std::string&)> read;
        std::string lines;
        std::string expected;
    };
    // Longer than the 511 characters the reader keeps, so the expected text is a true prefix.
    const std::string web(600, 'w');
    const std::vector<Case> cases = {
        {"server absent", SettingsFile::ReadDefaultServer, "", "x"},
        {"server empty", SettingsFile::ReadDefaultServer, "DEFAULT_SERVER=\n", "x"},
        {"server", SettingsFile::ReadDefaultServer, "DEFAULT_SERVER=uls.example\n", "uls.example"},
        {"maker's page cut to 511", SettingsFile::ReadMiraboldWebPage,
         "Mirabold_Web_Page=" + web + "\n", web.substr(0, 511)},
        {"Four11 page", SettingsFile::ReadFour11WebPage,
         "Four11_Web_Page=\"http://four11.example/\"\n", "http://four11.example/"},
        {"Four11 page absent", SettingsFile::ReadFour11WebPage, "DEFAULT_SERVER=s\n", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove(m_dir / "Uls.ini");
        if (!c.lines.empty()) WriteSettings(c.lines);
        // The sentinel shows whether the reader touched its argument: it must come back as "x"
        // when the key is absent or empty.
        std::string text = "x";
        c.read(text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(SettingsFileTest, WritesEveryKeyIntoItsSectionAndReadsItBack) {
    SettingsFile::WriteDefaultServer("ils.example.com");
    SettingsFile::WriteDefaultPort(1002);
    SettingsFile::WriteMiraboldWebPage("http://search.example/");
    SettingsFile::WriteFour11WebPage("http://four11.example/");
    SettingsFile::WriteXPosition(640);
    SettingsFile::WriteYPosition(-5);
    SettingsFile::WriteActivePage(2);
    // No file exists beforehand, so the first write has to make both file and section. The keys
    // are expected in the order of the calls above; change the two together.
    EXPECT_EQ(Settings(),
              "[Mirabold_Server]\n"
              "DEFAULT_SERVER=ils.example.com\n"
              "DEFAULT_PORT=1002\n"
              "Mirabold_Web_Page=http://search.example/\n"
              "Four11_Web_Page=http://four11.example/\n"
              "X_Position=640\n"
              "Y_Position=-5\n"
              "Active_Page=2\n");

    std::string server, maker, four11;
    SettingsFile::ReadDefaultServer(server);
    SettingsFile::ReadMiraboldWebPage(maker);
    SettingsFile::ReadFour11WebPage(four11);
    EXPECT_EQ(server, "ils.example.com");
    EXPECT_EQ(maker, "http://search.example/");
    EXPECT_EQ(four11, "http://four11.example/");
    EXPECT_EQ(SettingsFile::ReadDefaultPort(), 1002);
    EXPECT_EQ(SettingsFile::ReadXPosition(), 640);
    EXPECT_EQ(SettingsFile::ReadYPosition(), -5);
    EXPECT_EQ(SettingsFile::ReadActivePage(), 2);

    // An empty text writes the key with an empty value, which then leaves the caller's text.
    SettingsFile::WriteDefaultServer("");
    // The line breaks on both sides pin the match to a whole line with nothing after the equals
    // sign.
    EXPECT_NE(Settings().find("\nDEFAULT_SERVER=\n"), std::string::npos);
    std::string kept = "kept";
    SettingsFile::ReadDefaultServer(kept);
    EXPECT_EQ(kept, "kept");
}

TEST_F(SettingsFileTest, WritingKeepsOtherSectionsAndAFailedWriteIsSilent) {
    // The CRLF endings and the comment line must come through unchanged; just the port's value may
    // differ afterwards.
    WriteSettings("; user's note\r\nDEFAULT_PORT=1\r\n");
    SettingsFile::WriteDefaultPort(389);
    EXPECT_EQ(Settings(),
              "[Other]\nX_Position=77\n[Mirabold_Server]\n; user's note\r\nDEFAULT_PORT=389\r\n");
    // The default, not the 77 that stands in [Other].
    EXPECT_EQ(SettingsFile::ReadXPosition(), 200);

    // A value that would add lines of its own is not written; nothing is raised.
    SettingsFile::WriteDefaultServer("evil\n[Mirabold_Server]\nDEFAULT_PORT=1");
    // The refused text carried a DEFAULT_PORT=1 line of its own; reading 389 shows that it did not
    // get in.
    EXPECT_EQ(SettingsFile::ReadDefaultPort(), 389);
}

}  // namespace
