/*
 * Keeps idle links in a list ordered by the time they were put in, and owns them until Take hands
 * one on; erasing an entry destroys its link and so closes the connection.
 */
#include "platform/uls/UlsIdleConnections.h"

#include <algorithm>
#include <utility>

namespace platform::uls {

void UlsIdleConnections::Put(std::unique_ptr<UlsLink> link, UlsClock::time_point now) {
    // Appending keeps the oldest in front, which the trimming, CloseOldest and Expire rely on.
    // With a limit of 0 the new link is closed at once.
    m_kept.push_back({std::move(link), now});
    while (m_kept.size() > m_limits.idleConnections) m_kept.erase(m_kept.begin());
}

std::unique_ptr<UlsLink> UlsIdleConnections::Take(const UlsConnectionSettings& settings,
                                                  const std::string& filter, std::uint64_t batch) {
    // A connection the server closed meanwhile serves nobody.
    std::erase_if(m_kept, [&](const Kept& k) {
        return k.link->Settings() == settings && !k.link->IsAlive();
    });
    // Searched backwards, so the newest match wins.
    auto found = std::find_if(m_kept.rbegin(), m_kept.rend(), [&](const Kept& k) {
        return k.link->Settings() == settings && k.link->Continues(filter, batch);
    });
    if (found == m_kept.rend()) {
        found = std::find_if(m_kept.rbegin(), m_kept.rend(),
                             [&](const Kept& k) { return k.link->Settings() == settings; });
    }
    if (found == m_kept.rend()) return nullptr;
    std::unique_ptr<UlsLink> link = std::move(found->link);
    // base() points one past the reverse iterator's element, so it is advanced first: for the last
    // entry, found.base() is end().
    m_kept.erase(std::next(found).base());
    return link;
}

bool UlsIdleConnections::CloseOldest() {
    if (m_kept.empty()) return false;
    m_kept.erase(m_kept.begin());
    return true;
}

void UlsIdleConnections::Expire(UlsClock::time_point now, UlsClock::time_point& wake) {
    std::erase_if(m_kept, [&](const Kept& k) { return now - k.since >= m_limits.keepIdle; });
    // The front entry is due first; min never puts off an earlier wake.
    if (!m_kept.empty()) wake = std::min(wake, m_kept.front().since + m_limits.keepIdle);
}

}  // namespace platform::uls
