// The worker's bound on the sockets it holds open at once: queries beyond it wait their turn
// and all are answered; background queries (the online lookup) never take the last sockets,
// so a foreground query (the search page) is served while they wait.
#include "platform/uls/Uls.h"
#include "platform/uls/UlsClock.h"
#include "platform/uls/UlsWorker.h"
#include "support/UlsDirectory.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace testing_support;
using platform::uls::UlsLimits;
using platform::uls::UlsWorker;

namespace {

const std::string kHost = "127.0.0.1";

int SocketCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:")) {
            ++count;
        }
    }
    return count;
}

class UlsSocketBoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_saved = UlsWorker::Instance().Limits();
        UlsLimits limits = m_saved;
        limits.sockets = 8;
        limits.foregroundReserve = 2;
        limits.idle = 500ms;
        // A server that accepts and never answers is held to the time a connection takes to
        // set up (its StartTLS request goes unanswered).
        limits.connect = 500ms;
        UlsWorker::Instance().SetLimits(limits);
        UlsWorker::Instance().CloseIdleConnections();
        UlsRecorder::Pump(100ms);
        m_baseline = SocketCount();
    }
    void TearDown() override { UlsWorker::Instance().SetLimits(m_saved); }

    // Opens `count` background handles to the port, each asked `text`.
    void Ask(int count, int port, const std::string& text) {
        for (int i = 0; i < count; ++i) {
            windows.push_back(std::make_unique<UlsRecorder>());
            handles.push_back(UlsOpen(kHost.c_str(), port));
            UlsSetBackground(handles.back());
            UlsSetNameQueryCallBackWindow(handles.back(), windows.back().get());
            UlsNameQuery(handles.back(), text.c_str());
        }
    }
    // Pumps until every window heard the end of its query; answers the most sockets seen.
    int WaitAll(std::chrono::milliseconds timeout) {
        int most = 0;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            most = std::max(most, SocketCount() - m_baseline);
            bool all = true;
            for (const auto& w : windows) all = all && w->doneCount > 0;
            if (all || clock.elapsed() > timeout.count()) return most;
            UlsRecorder::Pump(5ms);
        }
    }
    void CloseAll() {
        for (const UlsHandle handle : handles) UlsClose(handle);
        handles.clear();
    }

    std::vector<std::unique_ptr<UlsRecorder>> windows;
    std::vector<UlsHandle> handles;
    int m_baseline = 0;

  private:
    UlsLimits m_saved;
};

}  // namespace

TEST_F(UlsSocketBoundTest, ManyMoreQueriesThanSocketsAreAllAnsweredWithinTheBound) {
    Ask(40, SharedDirectoryPort(), "ann.smith@uls.example");
    const int most = WaitAll(30s);
    EXPECT_LE(most, 8);
    for (const auto& window : windows) {
        EXPECT_EQ(window->doneCount, 1);
        EXPECT_TRUE(window->answered);
        EXPECT_EQ(Names(window->results), std::vector<std::string>{"Ann Smith"});
    }
    CloseAll();
}

TEST_F(UlsSocketBoundTest, BackgroundQueriesLeaveSocketsForTheOthers) {
    // Servers that never answer hold every socket the background may take until they time out.
    // The clock stands still, so none of them times out until the test moves it on.
    MuteServer mute(64);
    m_baseline = SocketCount();
    platform::uls::UlsClock::Freeze();
    Ask(20, mute.Port(), "someone@nowhere.example");
    UlsRecorder::Pump(100ms);
    EXPECT_EQ(SocketCount() - m_baseline, 6);
    const UlsAnswer answer = RunQuery(kHost, SharedDirectoryPort(), "");
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.results.size(), 25u);
    for (const auto& window : windows) EXPECT_EQ(window->doneCount, 0);
    // The foreground's connection is kept idle; closed, what is counted from here on is the
    // background's alone.
    UlsWorker::Instance().CloseIdleConnections();
    QElapsedTimer closing;
    closing.start();
    while (SocketCount() - m_baseline > 6 && closing.elapsed() < 5000) UlsRecorder::Pump(5ms);
    EXPECT_EQ(SocketCount() - m_baseline, 6);
    // The rest wait their turn and end, six at a time, each after its own time-out.
    int most = 0;
    for (int round = 0; round < 4; ++round) {
        platform::uls::UlsClock::Advance(500ms);
        most = std::max(most, WaitAll(200ms));
    }
    platform::uls::UlsClock::Thaw();
    EXPECT_LE(most, 6);
    for (const auto& window : windows) {
        EXPECT_EQ(window->doneCount, 1);
        EXPECT_FALSE(window->answered);
    }
    CloseAll();
}

TEST_F(UlsSocketBoundTest, AtMostEightConnectionsOfClosedHandlesAreKept) {
    UlsLimits limits = UlsWorker::Instance().Limits();
    limits.sockets = 64;
    UlsWorker::Instance().SetLimits(limits);
    Ask(12, SharedDirectoryPort(), "ann.smith@uls.example");
    WaitAll(30s);
    EXPECT_EQ(SocketCount() - m_baseline, 12);
    CloseAll();
    UlsRecorder::Pump(200ms);
    EXPECT_EQ(SocketCount() - m_baseline, 8);
    UlsWorker::Instance().CloseIdleConnections();
    UlsRecorder::Pump(200ms);
    EXPECT_EQ(SocketCount() - m_baseline, 0);
}
