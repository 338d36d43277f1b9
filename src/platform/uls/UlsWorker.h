#pragma once

#include "platform/uls/Uls.h"
#include "platform/uls/UlsConnectionSettings.h"
#include "platform/uls/UlsLimits.h"
#include "platform/uls/UlsLookup.h"
#include "platform/uls/UlsQueryText.h"
#include "platform/uls/UlsReceiver.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::uls {

class UlsIdleConnections;
class UlsSession;

// The one worker thread of the process's ULS connections, and the table of handles that the
// user-interface thread and the worker share. The thread starts with the first open handle
// and ends by itself once the last one closed and its kept idle connections expired, so it
// never has to be joined. It holds at most UlsLimits::sockets sockets open at once (idle ones
// included); queries beyond wait their turn, background ones behind the others.
class UlsWorker : private UlsReceiver {
  public:
    static UlsWorker& Instance();

    UlsHandle Open(UlsConnectionSettings settings);
    // Names the receiver of the handle's next queries (nullptr: none).
    void SetWindow(UlsHandle handle, UlsReceiver* receiver);
    void Query(UlsHandle handle, UlsQuery query);
    void Close(UlsHandle handle);
    void SetBackground(UlsHandle handle);
    // Closes the kept idle connections now (a program about to end).
    void CloseIdleConnections();
    // Tests: the bounds the worker applies from its next round on.
    void SetLimits(const UlsLimits& limits);
    UlsLimits Limits();

    // Whether what the handle's query `query` found may still go to `receiver`: the handle is
    // open, the query is its latest and the receiver is the one named for it.
    bool IsCurrent(UlsHandle handle, std::uint32_t query, const UlsReceiver* receiver);
    void ContextGone(const UlsReceiver* receiver);

    // True while the worker thread runs; it stops shortly after the last handle closed.
    bool IsRunning();
    // Waits until the worker thread has stopped, for at most `limit`; false when it still runs.
    bool WaitUntilStopped(std::chrono::milliseconds limit);

  private:
    struct Command {
        enum class Kind { Open, Query, Close, Background, CloseIdle };
        Kind kind;
        UlsHandle handle;
        std::uint32_t serial = 0;
        UlsQuery query;
        UlsConnectionSettings settings;
    };
    struct HandleState {
        UlsReceiver* window = nullptr;
        std::uint32_t serial = 0;
    };

    UlsWorker();
    void Push(Command command);
    void Wake();
    void Run();
    // Gives waiting queries kept connections or sockets, within the bound.
    static void Grant(std::map<UlsHandle, std::unique_ptr<UlsSession>>& sessions,
                      UlsIdleConnections& idle, const UlsLimits& limits);
    // The sessions' output, passed on to the handle's receiver while the query is current.
    void Found(UlsHandle handle, std::uint32_t query, std::array<std::string, 8> fields) override;
    void Ended(UlsHandle handle, std::uint32_t query, UlsQueryEnd end, int delivered,
               std::string problem) override;
    UlsReceiver* CurrentReceiver(UlsHandle handle, std::uint32_t query);  // m_mutex held

    std::mutex m_mutex;
    int m_wake = -1;  // eventfd that interrupts the worker's wait
    bool m_running = false;
    std::condition_variable m_stopped;  // told when m_running turns false
    UlsLimits m_limits;
    UlsHandle m_nextHandle = 1;
    std::unordered_map<UlsHandle, HandleState> m_handles;
    std::deque<Command> m_commands;
    std::vector<std::unique_ptr<UlsLookup>> m_orphans;  // worker thread only
};

}  // namespace platform::uls
