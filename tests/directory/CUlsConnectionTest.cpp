/*
 * Ties the life of a directory handle to its CUlsConnection: construction opens it, a failed open
 * leaves it 0, destruction closes it. Queries go out through the bare handle, and a UlsRecorder,
 * set as the handle's window before the query, gathers the results while events are pumped.
 */
#include "directory/CUlsConnection.h"

#include "support/UlsDirectory.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace testing_support;

TEST(CUlsConnectionTest, OpensOnConstructionAndClosesOnDestruction) {
    const int port = SharedDirectoryPort();
    UlsRecorder window;
    UlsHandle handle;
    {
        const CUlsConnection connection("127.0.0.1", port);
        handle = connection.GetHandle();
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(connection.GetServerName(), "127.0.0.1");
        EXPECT_EQ(connection.GetPort(), port);
        UlsSetNameQueryCallBackWindow(handle, &window);
        UlsNameQuery(handle, "ann.smith@uls.example");
        ASSERT_TRUE(window.WaitDone());
        ASSERT_EQ(Names(window.results), std::vector<std::string>{"Ann Smith"});
    }
    // The connection is closed: its handle answers nothing any more.
    UlsSetNameQueryCallBackWindow(handle, &window);
    UlsNameQuery(handle, "ann.smith@uls.example");
    UlsRecorder::Pump(200ms);
    // Both counts still stem from the first query.
    EXPECT_EQ(window.doneCount, 1);
    EXPECT_EQ(window.results.size(), 1u);
}

TEST(CUlsConnectionTest, AFailedOpenLeavesHandleZeroAndDestructionNeverWaits) {
    const CUlsConnection none("", 389);
    EXPECT_EQ(none.GetHandle(), 0u);
    const CUlsConnection badPort("127.0.0.1", 0);
    EXPECT_EQ(badPort.GetHandle(), 0u);

    MuteServer full(0);
    full.Fill();
    UlsRecorder window;
    auto pending = std::make_unique<CUlsConnection>("127.0.0.1", full.Port());
    UlsSetNameQueryCallBackWindow(pending->GetHandle(), &window);
    UlsNameQuery(pending->GetHandle(), "");
    QElapsedTimer clock;
    clock.start();
    pending.reset();
    EXPECT_LT(clock.elapsed(), 50);
    // Leaves time for a late completion to arrive: a query dropped with its connection reports
    // nothing, not even that it is done.
    UlsRecorder::Pump(200ms);
    EXPECT_EQ(window.doneCount, 0);
}
