#include "platform/uls/UlsWorker.h"

#include "platform/uls/UlsDeliveryContext.h"
#include "platform/uls/UlsSession.h"

#include <QCoreApplication>
#include <QEvent>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <thread>

namespace platform::uls {
namespace {

using Clock = UlsSession::Clock;

// Sessions of closed handles kept for the next handle to the same server, so that the search
// page, which opens a new handle for every search, continues a query with one page.
class ParkedSessions {
  public:
    // The newest kept session to the server that can still serve, taken out of the list.
    std::unique_ptr<UlsSession> Take(const UlsConnectionSettings& settings) {
        const auto found = std::find_if(m_parked.rbegin(), m_parked.rend(), [&](const Parked& p) {
            return p.session->Settings() == settings && p.session->CanHandOver();
        });
        if (found == m_parked.rend()) return nullptr;
        std::unique_ptr<UlsSession> session = std::move(found->session);
        m_parked.erase(std::next(found).base());
        return session;
    }

    void Park(std::unique_ptr<UlsSession> session) {
        m_parked.push_back({std::move(session), Clock::now()});
        if (m_parked.size() > kMaxParked) m_parked.erase(m_parked.begin());
    }

    void Clear() { m_parked.clear(); }

    // Drops what was kept too long, and brings `wake` forward to when the next one is due.
    void Expire(Clock::time_point now, Clock::time_point& wake) {
        std::erase_if(m_parked, [&](const Parked& p) { return now - p.since >= kParkedTime; });
        if (!m_parked.empty()) wake = std::min(wake, m_parked.front().since + kParkedTime);
    }

  private:
    struct Parked {
        std::unique_ptr<UlsSession> session;
        Clock::time_point since;
    };
    static constexpr std::size_t kMaxParked = 4;
    static constexpr auto kParkedTime = std::chrono::seconds(30);

    std::vector<Parked> m_parked;
};

}  // namespace

UlsWorker& UlsWorker::Instance() {
    // Never destroyed: a worker still finishing at process exit must find it in place.
    static auto* worker = new UlsWorker();
    return *worker;
}

UlsWorker::UlsWorker() : m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

UlsHandle UlsWorker::Open(UlsConnectionSettings settings) {
    std::lock_guard lock(m_mutex);
    UlsHandle handle = m_nextHandle++;
    if (handle == 0) handle = m_nextHandle++;
    m_handles.emplace(handle, HandleState{});
    m_commands.push_back({Command::Kind::Open, handle, 0, {}, std::move(settings)});
    if (!m_running) {
        m_running = true;
        std::thread([this] { Run(); }).detach();
    } else {
        const std::uint64_t one = 1;
        (void)!write(m_wake, &one, sizeof(one));
    }
    return handle;
}

void UlsWorker::Push(Command command) {
    std::lock_guard lock(m_mutex);
    m_commands.push_back(std::move(command));
    const std::uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof(one));
}

void UlsWorker::SetWindow(UlsHandle handle, UlsDeliveryContext* context) {
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(handle);
    if (it != m_handles.end()) it->second.window = context;
}

void UlsWorker::Query(UlsHandle handle, UlsQuery query) {
    std::uint32_t serial;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_handles.find(handle);
        if (it == m_handles.end()) return;
        serial = ++it->second.serial;
        if (!it->second.window) return;  // nobody to tell: the earlier query is replaced only
    }
    Push({Command::Kind::Query, handle, serial, std::move(query), {}});
}

void UlsWorker::Close(UlsHandle handle) {
    {
        std::lock_guard lock(m_mutex);
        if (m_handles.erase(handle) == 0) return;
    }
    Push({Command::Kind::Close, handle, 0, {}, {}});
}

bool UlsWorker::IsCurrent(UlsHandle handle, std::uint32_t query,
                          const UlsDeliveryContext* context) {
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(handle);
    return it != m_handles.end() && it->second.serial == query && it->second.window == context;
}

void UlsWorker::ContextGone(const UlsDeliveryContext* context) {
    std::lock_guard lock(m_mutex);
    for (auto& [handle, state] : m_handles) {
        if (state.window == context) state.window = nullptr;
    }
}

bool UlsWorker::IsRunning() {
    std::lock_guard lock(m_mutex);
    return m_running;
}

void UlsWorker::Post(UlsHandle handle, std::uint32_t query, QEvent* event) {
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(handle);
    // Posting under the lock: a context cannot be destroyed between the check and the post.
    if (it != m_handles.end() && it->second.serial == query && it->second.window) {
        QCoreApplication::postEvent(it->second.window, event);
    } else {
        delete event;
    }
}

void UlsWorker::Run() {
    std::map<UlsHandle, std::unique_ptr<UlsSession>> sessions;
    ParkedSessions parked;
    std::vector<pollfd> fds;
    const auto post = [this](UlsHandle handle) {
        return [this, handle](std::uint32_t query, QEvent* event) { Post(handle, query, event); };
    };
    for (;;) {
        std::deque<Command> commands;
        {
            std::lock_guard lock(m_mutex);
            commands.swap(m_commands);
            if (commands.empty() && sessions.empty() && m_orphans.empty()) {
                m_running = false;
                return;
            }
        }
        for (Command& command : commands) {
            const UlsHandle handle = command.handle;
            switch (command.kind) {
                case Command::Kind::Open: {
                    if (auto session = parked.Take(command.settings)) {
                        session->HandOver(handle, post(handle));
                        sessions[handle] = std::move(session);
                        break;
                    }
                    sessions[handle] = std::make_unique<UlsSession>(
                        handle, std::move(command.settings), post(handle),
                        [this](std::unique_ptr<UlsLookup> lookup) {
                            m_orphans.push_back(std::move(lookup));
                        });
                    break;
                }
                case Command::Kind::Query:
                    if (const auto it = sessions.find(handle); it != sessions.end()) {
                        it->second->Query(command.serial, std::move(command.query));
                    }
                    break;
                case Command::Kind::Close:
                    if (const auto it = sessions.find(handle); it != sessions.end()) {
                        if (it->second->CanHandOver()) parked.Park(std::move(it->second));
                        sessions.erase(it);
                    }
                    break;
            }
        }
        // Nothing outlives the last open handle; a parked session waits a while at most.
        if (sessions.empty()) parked.Clear();
        const auto now = Clock::now();
        auto wake = now + std::chrono::seconds(60);
        parked.Expire(now, wake);
        std::erase_if(m_orphans, [](const std::unique_ptr<UlsLookup>& lookup) {
            return lookup->Poll() != UlsLookup::State::Pending;
        });
        if (sessions.empty() && m_orphans.empty()) continue;  // perhaps the end: look again

        fds.clear();
        fds.push_back({m_wake, POLLIN, 0});
        if (!m_orphans.empty()) wake = std::min(wake, now + std::chrono::milliseconds(20));
        for (auto& [handle, session] : sessions) session->Prepare(fds, wake);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        poll(fds.data(), fds.size(), static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60000)));
        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            (void)!read(m_wake, &count, sizeof(count));
        }
        for (auto& [handle, session] : sessions) session->Advance();
    }
}

}  // namespace platform::uls
