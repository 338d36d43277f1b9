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

UlsWorker& UlsWorker::Instance() {
    // Never destroyed: a worker still finishing at process exit must find it in place.
    static auto* worker = new UlsWorker();
    return *worker;
}

UlsWorker::UlsWorker() : m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

UlsHandle UlsWorker::Open(const std::string& server, int port) {
    std::lock_guard lock(m_mutex);
    UlsHandle handle = m_nextHandle++;
    if (handle == 0) handle = m_nextHandle++;
    m_handles.emplace(handle, HandleState{});
    m_commands.push_back({Command::Kind::Open, handle, server, port, 0, {}});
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
    Push({Command::Kind::Query, handle, {}, 0, serial, std::move(query)});
}

void UlsWorker::Close(UlsHandle handle) {
    {
        std::lock_guard lock(m_mutex);
        if (m_handles.erase(handle) == 0) return;
    }
    Push({Command::Kind::Close, handle, {}, 0, 0, {}});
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
    std::vector<pollfd> fds;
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
                case Command::Kind::Open:
                    sessions[handle] = std::make_unique<UlsSession>(
                        handle, command.server, command.port,
                        [this, handle](std::uint32_t query, QEvent* event) {
                            Post(handle, query, event);
                        },
                        [this](std::unique_ptr<UlsLookup> lookup) {
                            m_orphans.push_back(std::move(lookup));
                        });
                    break;
                case Command::Kind::Query:
                    if (const auto it = sessions.find(handle); it != sessions.end()) {
                        it->second->Query(command.serial, std::move(command.query));
                    }
                    break;
                case Command::Kind::Close:
                    sessions.erase(handle);
                    break;
            }
        }
        std::erase_if(m_orphans, [](const std::unique_ptr<UlsLookup>& lookup) {
            return lookup->Poll() != UlsLookup::State::Pending;
        });
        if (sessions.empty() && m_orphans.empty()) continue;  // perhaps the end: look again

        fds.clear();
        fds.push_back({m_wake, POLLIN, 0});
        const auto now = UlsSession::Clock::now();
        auto wake = now + std::chrono::seconds(60);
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
