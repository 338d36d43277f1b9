/*
 * Serves the queries of all handles from one detached thread. The public methods change the handle
 * table and queue commands under m_mutex; Run() takes the whole queue each round, applies it to
 * sessions that it alone owns, lets Grant() share out the sockets, waits in poll() and then
 * advances the sessions. Their output returns through Found() and Ended(), which pass it on only
 * while the query's serial is still the handle's latest. The thread stops when no command,
 * session, kept connection or lookup is left, and the next Open() starts another.
 */
#include "platform/uls/UlsWorker.h"

#include "platform/uls/UlsIdleConnections.h"
#include "platform/uls/UlsSession.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <thread>

namespace platform::uls {
namespace {

using Clock = UlsClock;
using Sessions = std::map<UlsHandle, std::unique_ptr<UlsSession>>;

// Runs a step of one session; whatever goes wrong inside ends that session's query as failed
// and never the worker.
template <typename Step>
void Guarded(UlsSession& session, Step step) noexcept {
    // The function is noexcept, so an exception thrown by Abort() itself would end the process.
    try {
        step();
    } catch (...) {
        session.Abort();
    }
}

}  // namespace

UlsWorker& UlsWorker::Instance() {
    // Never destroyed: a worker still finishing at process exit must find it in place.
    static auto* worker = new UlsWorker();
    return *worker;
}

UlsWorker::UlsWorker() : m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    UlsClock::SetAdvanceListener([this] { Wake(); });
}

// Adds to the eventfd counter, so several wakes before the worker looks merge into one. The result
// can be ignored: the write would only block when the counter is full, and then the descriptor is
// readable anyway.
void UlsWorker::Wake() {
    const std::uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof(one));
}

UlsHandle UlsWorker::Open(UlsConnectionSettings settings) {
    std::lock_guard lock(m_mutex);
    UlsHandle handle = m_nextHandle++;
    // 0 is never given out as a handle, even if the counter comes round to it.
    if (handle == 0) handle = m_nextHandle++;
    m_handles.emplace(handle, HandleState{});
    m_commands.push_back({Command::Kind::Open, handle, 0, {}, std::move(settings)});
    // Run() clears m_running under this same mutex, in the step that finds the queue empty. A
    // command queued here is therefore either seen by the running thread or gets a new one.
    if (!m_running) {
        m_running = true;
        std::thread([this] { Run(); }).detach();
    } else {
        Wake();
    }
    return handle;
}

void UlsWorker::Push(Command command) {
    std::lock_guard lock(m_mutex);
    m_commands.push_back(std::move(command));
    if (m_running) Wake();
}

void UlsWorker::SetWindow(UlsHandle handle, UlsReceiver* receiver) {
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(handle);
    if (it != m_handles.end()) it->second.window = receiver;
}

void UlsWorker::Query(UlsHandle handle, UlsQuery query) {
    std::uint32_t serial;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_handles.find(handle);
        if (it == m_handles.end()) return;
        // Raising the serial already cuts off the earlier query: if that was 1 and this is 2, a
        // late result carrying 1 no longer matches and is dropped.
        serial = ++it->second.serial;
        if (!it->second.window) return;  // nobody to tell: the earlier query is replaced only
    }
    // Push() locks m_mutex itself, so the lock above must have been released by now.
    Push({Command::Kind::Query, handle, serial, std::move(query), {}});
}

void UlsWorker::Close(UlsHandle handle) {
    {
        std::lock_guard lock(m_mutex);
        // The handle leaves the table before the worker hears of it, so results still on their way
        // find no receiver. Closing an unknown or already closed handle does nothing.
        if (m_handles.erase(handle) == 0) return;
    }
    Push({Command::Kind::Close, handle, 0, {}, {}});
}

void UlsWorker::SetBackground(UlsHandle handle) {
    {
        std::lock_guard lock(m_mutex);
        if (m_handles.find(handle) == m_handles.end()) return;
    }
    Push({Command::Kind::Background, handle, 0, {}, {}});
}

void UlsWorker::CloseIdleConnections() {
    std::lock_guard lock(m_mutex);
    // The thread stops only once no idle connection is kept, so without it there is nothing to
    // close.
    if (!m_running) return;
    m_commands.push_back({Command::Kind::CloseIdle, 0, 0, {}, {}});
    Wake();
}

void UlsWorker::SetLimits(const UlsLimits& limits) {
    {
        std::lock_guard lock(m_mutex);
        m_limits = limits;
    }
    // Run() copies the limits at the start of a round; the wake saves waiting for the current
    // poll() to time out.
    Wake();
}

UlsLimits UlsWorker::Limits() {
    std::lock_guard lock(m_mutex);
    return m_limits;
}

bool UlsWorker::IsCurrent(UlsHandle handle, std::uint32_t query, const UlsReceiver* receiver) {
    std::lock_guard lock(m_mutex);
    // The null test matters: CurrentReceiver() returns null for an unknown handle, which would
    // otherwise equal a null receiver.
    return receiver && CurrentReceiver(handle, query) == receiver;
}

// Results are handed on under the same mutex, so once this returns no call into the receiver is in
// progress and none will follow, unless SetWindow() names it again. The handles stay open.
void UlsWorker::ContextGone(const UlsReceiver* receiver) {
    std::lock_guard lock(m_mutex);
    for (auto& [handle, state] : m_handles) {
        if (state.window == receiver) state.window = nullptr;
    }
}

bool UlsWorker::IsRunning() {
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool UlsWorker::WaitUntilStopped(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    // True means that the worker has decided to stop; its thread may still be leaving Run().
    return m_stopped.wait_for(lock, limit, [this] { return !m_running; });
}

UlsReceiver* UlsWorker::CurrentReceiver(UlsHandle handle, std::uint32_t query) {
    const auto it = m_handles.find(handle);
    return it != m_handles.end() && it->second.serial == query ? it->second.window : nullptr;
}

// Handed on under the lock: a receiver cannot be destroyed between the check and the call.
void UlsWorker::Found(UlsHandle handle, std::uint32_t query, std::array<std::string, 8> fields) {
    // The receiver is called with m_mutex held, so it must not call back into a worker method that
    // locks it, such as Query() or Close().
    std::lock_guard lock(m_mutex);
    if (UlsReceiver* receiver = CurrentReceiver(handle, query))
        receiver->Found(handle, query, std::move(fields));
}

void UlsWorker::Ended(UlsHandle handle, std::uint32_t query, UlsQueryEnd end, int delivered,
                      std::string problem) {
    std::lock_guard lock(m_mutex);
    if (UlsReceiver* receiver = CurrentReceiver(handle, query))
        receiver->Ended(handle, query, end, delivered, std::move(problem));
}

void UlsWorker::Run() {
    // Declared before the sessions, which refer to it, so that it is destroyed after them.
    UlsLimits limits = Limits();
    Sessions sessions;
    UlsIdleConnections idle(limits);
    std::vector<pollfd> fds;
    UlsReceiver& out = *this;  // the sessions' output comes back here, to be routed
    // Takes over a lookup from its session. It is polled every round until it is no longer
    // pending, and it keeps the thread alive until then.
    const auto orphan = [this](std::unique_ptr<UlsLookup> lookup) {
        m_orphans.push_back(std::move(lookup));
    };
    for (;;) {
        std::deque<Command> commands;
        {
            std::lock_guard lock(m_mutex);
            commands.swap(m_commands);
            if (commands.empty() && sessions.empty() && idle.Empty() && m_orphans.empty()) {
                m_running = false;
                m_stopped.notify_all();
                return;
            }
            // The sessions keep a reference: the bounds change between rounds only.
            limits = m_limits;
        }
        for (Command& command : commands) {
            const UlsHandle handle = command.handle;
            const auto it = sessions.find(handle);
            try {
                switch (command.kind) {
                    case Command::Kind::Open:
                        sessions[handle] = std::make_unique<UlsSession>(
                            handle, std::move(command.settings), out, orphan, limits);
                        break;
                    case Command::Kind::Query:
                        if (it != sessions.end()) {
                            Guarded(*it->second, [&] {
                                it->second->Query(command.serial, std::move(command.query));
                            });
                        }
                        break;
                    case Command::Kind::Background:
                        if (it != sessions.end()) it->second->SetBackground();
                        break;
                    case Command::Kind::Close:
                        if (it != sessions.end()) {
                            // A connection fit for reuse is kept for later queries, also those of
                            // other handles; then the session is destroyed.
                            if (auto link = it->second->TakeIdleLink()) {
                                idle.Put(std::move(link), Clock::Now());
                            }
                            sessions.erase(it);
                        }
                        break;
                    case Command::Kind::CloseIdle:
                        idle.Clear();
                        break;
                }
            } catch (...) {
                // An open that could not be served leaves the handle without a session, so
                // nothing arrives for it; any other command has done what it could.
            }
        }
        try {
            // Comes before Prepare(), so a session that gets its connection here is already part
            // of this round's wait.
            Grant(sessions, idle, limits);
        } catch (...) {
            // The waiting queries wait for the next round.
        }
        const auto now = Clock::Now();
        auto wake = now + std::chrono::seconds(60);
        idle.Expire(now, wake);
        std::erase_if(m_orphans, [](const std::unique_ptr<UlsLookup>& lookup) {
            return lookup->Poll() != UlsLookup::State::Pending;
        });
        // Goes back to the top, where the end is decided under the lock; waiting here first could
        // delay it by up to a minute.
        if (sessions.empty() && m_orphans.empty() && idle.Empty()) continue;  // perhaps the end

        fds.clear();
        // The wake descriptor must stay first, because it is read back as fds[0] below.
        fds.push_back({m_wake, POLLIN, 0});
        // The lookups add no descriptor to the wait, so they are looked at every 20 ms instead.
        if (!m_orphans.empty()) wake = std::min(wake, now + std::chrono::milliseconds(20));
        for (auto& entry : sessions) {
            UlsSession& session = *entry.second;
            Guarded(session, [&] { session.Prepare(fds, wake); });
        }
        // Rounded up so that poll() does not return just before the time is due: 1.2 ms becomes 2.
        // A time already past is clamped to 0, since a negative timeout would wait without limit.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        poll(fds.data(), fds.size(), static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60000)));
        if (fds[0].revents & POLLIN) {
            // Reading resets the counter to 0; otherwise every later poll() would return at once.
            std::uint64_t count;
            (void)!read(m_wake, &count, sizeof(count));
        }
        for (auto& entry : sessions) {
            UlsSession& session = *entry.second;
            Guarded(session, [&] { session.Advance(); });
        }
    }
}

void UlsWorker::Grant(Sessions& sessions, UlsIdleConnections& idle, const UlsLimits& limits) {
    std::vector<UlsSession*> waiting;
    // Kept connections count towards the bound just like the sockets of open sessions.
    std::size_t inUse = idle.Size();
    for (auto& [handle, session] : sessions) {
        if (session->WantsConnection()) waiting.push_back(session.get());
        if (session->HoldsSocket()) ++inUse;
    }
    if (waiting.empty()) return;
    // Foreground queries come first, and within each group the one that has waited longest. Equal
    // ones keep the handle order of the map.
    std::stable_sort(waiting.begin(), waiting.end(), [](UlsSession* a, UlsSession* b) {
        if (a->Background() != b->Background()) return !a->Background();
        return a->WaitingSince() < b->WaitingSince();
    });
    // Idle connections of open handles, the longest unused first, give their sockets to
    // queries that wait.
    std::vector<UlsSession*> idleSessions;
    for (auto& [handle, session] : sessions) {
        if (session->IsIdle()) idleSessions.push_back(session.get());
    }
    std::sort(idleSessions.begin(), idleSessions.end(),
              [](UlsSession* a, UlsSession* b) { return a->LastUsed() < b->LastUsed(); });
    std::size_t nextIdle = 0;
    for (UlsSession* session : waiting) {
        // A kept connection that suits the query is already counted in inUse, so adopting it needs
        // no free socket.
        if (auto link =
                idle.Take(session->Settings(), session->PendingFilter(), session->PendingBatch())) {
            Guarded(*session, [&] { session->Adopt(std::move(link)); });
            continue;
        }
        // With 8 sockets and a reserve of 2, background queries may use 8 - min(7, 2) = 6. A
        // reserve of 20 still leaves them 8 - 7 = 1.
        const std::size_t bound =
            session->Background()
                ? limits.sockets - std::min(limits.sockets - 1, limits.foregroundReserve)
                : limits.sockets;
        while (inUse >= bound) {
            // Connections left by closed handles go first; those of open handles are given up only
            // when none of these remain.
            if (idle.CloseOldest()) {
                --inUse;
                continue;
            }
            while (nextIdle < idleSessions.size() && !idleSessions[nextIdle]->IsIdle()) ++nextIdle;
            if (nextIdle == idleSessions.size()) break;
            idleSessions[nextIdle++]->TakeIdleLink();  // closed as it goes
            --inUse;
        }
        // The query stays waiting and is considered again in the next round.
        if (inUse >= bound) continue;
        Guarded(*session, [&] { session->Connect(); });
        // Connect() may have failed or been aborted, so the socket is counted only if the session
        // really holds one.
        if (session->HoldsSocket()) ++inUse;
    }
}

}  // namespace platform::uls
