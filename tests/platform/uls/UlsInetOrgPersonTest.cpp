// A corporate directory of stock inetOrgPerson entries (core, cosine, inetorgperson and nis
// schemas) that refuses anonymous reads: the mapping of its attributes, the bind with a
// password file, the base from the root DSE, and filters escaped as for our own schema.
#include "platform/uls/Uls.h"
#include "support/UlsDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

using namespace testing_support;
using platform::uls::UlsConnectionSettings;

namespace {

const std::string kHost = "127.0.0.1";
const std::string kReader = "cn=reader,dc=corp,dc=example";

// One directory server and one set of password files serve the whole suite, so both are static.
// The tests share them by only running queries; each builds its own settings and changes nothing
// on the server.
class UlsInetOrgPersonTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_directory = new ScratchDirectory();
        // The server demands a bind, so a test that gets users back also proves that the bind
        // worked.
        ASSERT_TRUE(s_directory->Start(
            VELMORA_CORPORATE_LDIF,
            {"--schema", "inetorgperson", "--suffix", "dc=corp,dc=example", "--bind-required"}));
        s_files = new TempDir();
        // Each file differs from a good one in a single respect: "wrong" has the right mode but
        // another password, "open" the right password but a mode that lets others read it. A
        // refusal can therefore be traced to one cause.
        chmod(s_files->WriteFile("password", "reader secret\n").c_str(), 0600);
        chmod(s_files->WriteFile("wrong", "not it\n").c_str(), 0600);
        chmod(s_files->WriteFile("open", "reader secret\n").c_str(), 0644);
    }
    static void TearDownTestSuite() {
        delete s_directory;
        delete s_files;
    }

    // The base is left empty, so it is taken from the server unless a test sets one. The settings
    // are returned by value, and a test can alter its copy freely.
    static UlsConnectionSettings Corporate(const std::string& passwordFile = "password") {
        UlsConnectionSettings settings;
        settings.schema = UlsConnectionSettings::Schema::InetOrgPerson;
        settings.bindDn = kReader;
        settings.passwordFile = (*s_files / passwordFile).string();
        return settings;
    }
    static UlsAnswer Ask(const std::string& text, const UlsConnectionSettings& settings) {
        return RunQuery(kHost, s_directory->Port(), text, settings);
    }

    static ScratchDirectory* s_directory;
    static TempDir* s_files;
};

ScratchDirectory* UlsInetOrgPersonTest::s_directory = nullptr;
TempDir* UlsInetOrgPersonTest::s_files = nullptr;

// An empty text asks for everybody. The fields stand in a fixed order, with the name first, the
// e-mail address fifth, the comments seventh and the status last.
TEST_F(UlsInetOrgPersonTest, EntriesGiveTheEightFieldsThroughTheMapping) {
    const auto answer = Ask("", Corporate());
    ASSERT_TRUE(answer.answered) << answer.problem;
    const std::vector<UlsRecorder::Fields> expected = {
        // displayName before cn, co before c; no status in this schema.
        {"Ann Corwin-Smith", "Zurich", "ZH", "Switzerland", "ann.corwin@corp.example", "10.9.0.1",
         "Desk phone and video", ""},
        {"Bob Brandt", "Hamburg", "", "DE", "bob.brandt@corp.example", "10.9.0.2", "", ""},
        // No address to call: the field is empty.
        {"Nora Nowhere", "", "", "", "nora.nowhere@corp.example", "", "", ""},
        {"Star *Corp* (x)", "", "", "", "star@corp.example", "", "", ""},
        {"Board Room", "", "", "", "board.room@corp.example", "10.9.1.1", "", ""},
    };
    // Comparing whole vectors also checks the order of the users and that no further entry came
    // back.
    EXPECT_EQ(answer.results, expected);
}

TEST_F(UlsInetOrgPersonTest, KeywordsMatchEitherNameOrTheAddressAndAtAsksForOneAddress) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"corwin-smith", {"Ann Corwin-Smith"}},  // displayName
        {"a. corwin", {"Ann Corwin-Smith"}},     // a second cn
        {"BRANDT", {"Bob Brandt"}},
        {"room@", {}},  // with "@" the text is a whole address
        {"board.room@corp.example", {"Board Room"}},
        {"BOB.brandt@corp.example", {"Bob Brandt"}},
        {"*corp*", {"Star *Corp* (x)"}},
        {"(x)", {"Star *Corp* (x)"}},
        {"*", {"Star *Corp* (x)"}},
        {"corp.example",
         {"Ann Corwin-Smith", "Bob Brandt", "Nora Nowhere", "Star *Corp* (x)", "Board Room"}},
    };
    for (const Case& c : cases) {
        const auto answer = Ask(c.text, Corporate());
        EXPECT_TRUE(answer.answered) << c.text << ": " << answer.problem;
        EXPECT_EQ(Names(answer.results), c.names) << c.text;
    }
}

// The other tests leave the base empty and find users in the whole tree; with ou=rooms the same
// empty text gives the one entry below it.
TEST_F(UlsInetOrgPersonTest, TheBaseDefaultsToTheNamingContextAndCanNarrowTheSearch) {
    UlsConnectionSettings rooms = Corporate();
    rooms.baseDn = "ou=rooms,dc=corp,dc=example";
    const auto answer = Ask("", rooms);
    EXPECT_TRUE(answer.answered) << answer.problem;
    EXPECT_EQ(Names(answer.results), std::vector<std::string>{"Board Room"});

    UlsConnectionSettings elsewhere = Corporate();
    elsewhere.baseDn = "ou=nowhere,dc=corp,dc=example";
    // A base that cannot be searched counts as a failure, so the user is not told that the
    // directory is empty.
    EXPECT_FALSE(Ask("", elsewhere).answered);
}

TEST_F(UlsInetOrgPersonTest, WithoutTheRightBindNoUserIsRead) {
    // The bound connection this query leaves kept serves no handle without that bind.
    ASSERT_FALSE(Ask("", Corporate()).results.empty());
    // Neither a bind DN nor a password file is set, so this query is anonymous.
    UlsConnectionSettings anonymous;
    anonymous.schema = UlsConnectionSettings::Schema::InetOrgPerson;
    const auto unbound = Ask("", anonymous);
    // The server does not report an error to an anonymous search, it just returns no entries;
    // hence the query counts as answered, with nobody found.
    EXPECT_TRUE(unbound.answered) << unbound.problem;
    EXPECT_TRUE(unbound.results.empty());

    const std::string where = kHost + ":" + std::to_string(s_directory->Port());
    // This file passes the checks on mode and owner, so the bind is sent and the refusal comes
    // from the server, whose reason ends the message.
    const auto wrong = Ask("", Corporate("wrong"));
    EXPECT_FALSE(wrong.answered);
    EXPECT_EQ(wrong.problem, where + " refused the bind as " + kReader + ": Invalid credentials");

    // The password in this file is the right one, yet the query fails on the file's mode, with the
    // same message that UlsPasswordFile gives.
    const std::string open = (*s_files / "open").string();
    const auto readable = Ask("", Corporate("open"));
    EXPECT_FALSE(readable.answered);
    EXPECT_EQ(readable.problem, "the password file " + open +
                                    " must be mode 0600 and owned by you (chmod 600 " + open + ")");
}

// The bind and the base are good here, but the filter asks for objectClass=ulsUser, which no entry
// has. That is an answer with no users, unlike the failure for a base that cannot be searched.
TEST_F(UlsInetOrgPersonTest, OurOwnSchemaAgainstItFindsNobody) {
    UlsConnectionSettings uls = Corporate();
    uls.schema = UlsConnectionSettings::Schema::Uls;
    const auto answer = Ask("", uls);
    EXPECT_TRUE(answer.answered) << answer.problem;
    EXPECT_TRUE(answer.results.empty());
}

}  // namespace
