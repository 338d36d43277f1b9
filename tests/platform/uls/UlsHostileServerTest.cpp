// The ULS client against servers that misbehave: each costs at most its query's deadline and a
// little memory, partial answers arrive and are said to be partial, and the next query works.
#include "platform/uls/Uls.h"
#include "platform/uls/UlsQueryDoneEvent.h"
#include "platform/uls/UlsWorker.h"
#include "support/HostileLdapServer.h"
#include "support/UlsDirectory.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace testing_support;
using Answer = HostileLdapServer::Answer;
using platform::uls::UlsLimits;
using platform::uls::UlsWorker;

namespace {

const std::string kHost = "127.0.0.1";

// AddressSanitizer keeps up to 256 MB of freed memory resident in its quarantine, so the peak
// says nothing about the client there (uls_hostile_bench measures it in a plain build).
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryBound = 0;
#else
constexpr long kMemoryBound = 64L << 20;
#endif

// Short deadlines, so that the servers that never stop cost the test little time.
class UlsHostileServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_saved = UlsWorker::Instance().Limits();
        UlsLimits limits = m_saved;
        limits.idle = 1s;
        limits.total = 3s;
        UlsWorker::Instance().SetLimits(limits);
    }
    void TearDown() override { UlsWorker::Instance().SetLimits(m_saved); }

  private:
    UlsLimits m_saved;
};

const char* Name(Answer answer) {
    switch (answer) {
        case Answer::HugeLength:
            return "a length of 2^31";
        case Answer::EndlessEntries:
            return "endless entries";
        case Answer::Garbage:
            return "garbage";
        case Answer::Drip:
            return "a byte at a time";
        case Answer::HugeCookie:
            return "a 4 MiB cookie";
        case Answer::HugeValues:
            return "values of 200 KiB";
        case Answer::HugeRootDse:
            return "a root DSE of 2^31";
        case Answer::EmptyPagedControl:
            return "a paged-results control without a value";
        default:
            return "other";
    }
}

}  // namespace

TEST_F(UlsHostileServerTest, EveryHostileAnswerEndsWithinItsDeadlineAndCostsLittleMemory) {
    struct Case {
        Answer answer;
        std::string text;
        UlsQueryEnd end;
        std::size_t results;
    };
    const Case cases[] = {
        {Answer::HugeLength, "", UlsQueryEnd::Failed, 0},
        {Answer::EndlessEntries, "", UlsQueryEnd::Complete, 25},
        {Answer::EndlessEntries, "OFFSET:=3", UlsQueryEnd::Complete, 0},
        {Answer::Garbage, "", UlsQueryEnd::Failed, 0},
        {Answer::Drip, "", UlsQueryEnd::Failed, 0},
        {Answer::HugeCookie, "", UlsQueryEnd::Broken, 25},
        {Answer::HugeValues, "", UlsQueryEnd::Complete, 25},
        {Answer::EmptyPagedControl, "", UlsQueryEnd::Broken, 25},
        // While the connection is set up, before any search.
        {Answer::HugeRootDse, "", UlsQueryEnd::Unreachable, 0},
    };
    const int port = SharedDirectoryPort();
    for (const Case& c : cases) {
        const std::string label = std::string(Name(c.answer)) + " " + c.text;
        HostileLdapServer server(c.answer, 25);
        const long before = PeakResidentBytes();
        QElapsedTimer clock;
        clock.start();
        const UlsAnswer answer = RunQuery(kHost, server.Port(), c.text);
        EXPECT_TRUE(answer.ended) << label;
        EXPECT_LT(clock.elapsed(), 3000 + 1500) << label;
        EXPECT_EQ(answer.end, c.end) << label;
        EXPECT_EQ(answer.results.size(), c.results) << label;
        if (kMemoryBound > 0) {
            EXPECT_LT(PeakResidentBytes() - before, kMemoryBound) << label;
        }
        // The worker goes on serving.
        EXPECT_EQ(RunQuery(kHost, port, "").results.size(), 25u) << label;
    }
}

TEST_F(UlsHostileServerTest, LongValuesAreCutWhereTheResultIsMade) {
    HostileLdapServer server(Answer::HugeValues, 1);
    const UlsAnswer answer = RunQuery(kHost, server.Port(), "");
    ASSERT_EQ(answer.results.size(), 1u);
    const UlsRecorder::Fields& user = answer.results[0];
    EXPECT_EQ(user[0], std::string(256, 'a'));         // name
    EXPECT_EQ(user[4], std::string(256, 'a'));         // e-mail
    EXPECT_EQ(user[6], std::string(1024, 'a'));        // comments
    EXPECT_EQ(user[7], std::string(61, 'a') + "s=b");  // the busy mark survives the cut
}

TEST_F(UlsHostileServerTest, PartialAnswersArriveAndAreSaidToBePartial) {
    struct Case {
        Answer answer;
        UlsQueryEnd end;
        std::vector<std::string> names;
    };
    const std::vector<std::string> three = {"Hostile User 1", "Hostile User 2", "Hostile User 3"};
    const Case cases[] = {
        {Answer::EntriesThenSizeLimit, UlsQueryEnd::SizeLimit, three},
        {Answer::EntriesThenReferral, UlsQueryEnd::Referral, three},
        {Answer::EntriesThenDrop, UlsQueryEnd::Broken, three},
        // Entries without anything to show are passed over.
        {Answer::BlankEntries, UlsQueryEnd::Complete, {"Hostile User 1", "After Blank"}},
    };
    for (const Case& c : cases) {
        HostileLdapServer server(c.answer, 3);
        const UlsAnswer answer = RunQuery(kHost, server.Port(), "");
        EXPECT_TRUE(answer.answered) << static_cast<int>(c.answer);
        EXPECT_EQ(answer.end, c.end) << static_cast<int>(c.answer);
        EXPECT_EQ(Names(answer.results), c.names) << static_cast<int>(c.answer);
    }
    // A connection that breaks before any user is a failure, not an empty answer.
    HostileLdapServer silent(Answer::EntriesThenDrop, 0);
    const UlsAnswer nothing = RunQuery(kHost, silent.Port(), "");
    EXPECT_FALSE(nothing.answered);
    EXPECT_EQ(nothing.end, UlsQueryEnd::Failed);
}

TEST_F(UlsHostileServerTest, AFarBatchWalkedSteadilyGetsMoreTimeForEachUserItSkips) {
    // 75 users to skip, one each 20 ms: longer than the 1 s in all, but each one that arrives
    // stretches the deadline.
    UlsLimits limits = UlsWorker::Instance().Limits();
    limits.total = 1s;
    limits.perSkippedUser = 50ms;
    UlsWorker::Instance().SetLimits(limits);
    HostileLdapServer steady(Answer::PacedEntries, 0, 20ms);
    const UlsAnswer far = RunQuery(kHost, steady.Port(), "OFFSET:=3");
    EXPECT_EQ(far.end, UlsQueryEnd::Complete);
    // A byte now and then buys nothing: the query ends at its plain deadline.
    HostileLdapServer drip(Answer::Drip, 0, 20ms);
    QElapsedTimer clock;
    clock.start();
    const UlsAnswer dripped = RunQuery(kHost, drip.Port(), "OFFSET:=3");
    EXPECT_EQ(dripped.end, UlsQueryEnd::Failed);
    EXPECT_LT(clock.elapsed(), 2500);
}
