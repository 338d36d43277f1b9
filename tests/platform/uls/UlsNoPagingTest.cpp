// A directory that refuses the paged-results control (slapd with paging disabled for anonymous
// searches, and a size limit of its own): the client falls back to plain searches that ask for
// the batch's end and hand over the batch, and a server limit below that gives a partial answer.
#include "platform/uls/Uls.h"
#include "support/UlsDirectory.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace std::chrono_literals;
using namespace testing_support;

namespace {

const std::string kHost = "127.0.0.1";

// Starts slapd on the scratch directory's data and port with its configuration plus `limits`.
bool StartWithLimits(ScratchDirectory& directory, const std::string& limits) {
    const auto folder = directory.Folder() / "slapd";
    std::ifstream in(folder / "slapd.conf");
    std::stringstream conf;
    for (std::string line; std::getline(in, line);) {
        conf << line << '\n';
        if (line.starts_with("suffix")) conf << limits << '\n';
    }
    in.close();
    std::ofstream(folder / "slapd.conf") << conf.str();
    const QString url = QString("ldap://127.0.0.1:%1/").arg(directory.Port());
    // slapd goes into the background and writes the pid file that stop-directory reads.
    if (QProcess::execute(
            "/usr/sbin/slapd",
            {"-f", QString::fromStdString((folder / "slapd.conf").string()), "-h", url}) != 0) {
        return false;
    }
    for (int i = 0; i < 100; ++i) {
        if (RunQuery(kHost, directory.Port(), "nobody@nowhere.example").answered) return true;
        UlsRecorder::Pump(50ms);
    }
    return false;
}

}  // namespace

TEST(UlsNoPagingTest, AServerThatRefusesPagingIsSearchedPlainlyForEachBatch) {
    ScratchDirectory directory;
    ASSERT_TRUE(directory.Start());
    directory.Stop();
    ASSERT_TRUE(StartWithLimits(directory,
                                "limits anonymous size.prtotal=disabled "
                                "size.soft=40 size.hard=40"));
    const int paged = SharedDirectoryPort();  // the same users, with paging
    struct Case {
        std::string text;
        UlsQueryEnd end;
        std::size_t count;  // of the paged batch's users, from its start
    };
    const Case cases[] = {
        {"", UlsQueryEnd::Complete, 25},
        {"smith", UlsQueryEnd::Complete, 4},
        {"ann.smith@uls.example", UlsQueryEnd::Complete, 1},
        // The server gives 40 users at most: 15 of the second batch, none of the third.
        {"OFFSET:=1", UlsQueryEnd::SizeLimit, 15},
        {"OFFSET:=2", UlsQueryEnd::SizeLimit, 0},
    };
    for (const Case& c : cases) {
        const UlsAnswer answer = RunQuery(kHost, directory.Port(), c.text);
        EXPECT_TRUE(answer.answered) << c.text;
        EXPECT_EQ(answer.end, c.end) << c.text;
        auto expected = RunQuery(kHost, paged, c.text).results;
        expected.resize(std::min(expected.size(), c.count));
        EXPECT_EQ(answer.results, expected) << c.text;
    }
}
