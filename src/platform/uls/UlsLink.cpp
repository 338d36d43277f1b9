/*
 * Owns one directory connection and remembers where its last search stopped, as a filter, a batch
 * number and a cookie that are set and cleared together.
 */
#include "platform/uls/UlsLink.h"

#include <ldap.h>
#include <poll.h>
#include <unistd.h>

#include <utility>

namespace platform::uls {

UlsLink::UlsLink(UlsConnectionSettings settings, int fd, ldap* ld)
    : m_settings(std::move(settings)), m_fd(fd), m_ld(ld) {}

UlsLink::~UlsLink() {
    if (m_ld) {
        // Only one branch may close the descriptor: a second close could hit a number already
        // reused.
        ldap_unbind_ext(m_ld, nullptr, nullptr);  // closes the socket as well
    } else if (m_fd >= 0) {
        close(m_fd);
    }
}

bool UlsLink::IsAlive() const {
    pollfd fd{m_fd, POLLIN, 0};
    // Zero timeout, so it never waits; data, a hang-up or an error all give nonzero.
    return poll(&fd, 1, 0) == 0;
}

bool UlsLink::Continues(const std::string& filter, std::uint64_t batch) const {
    // Batch 0 starts afresh, and an empty filter marks that nothing is kept.
    return batch > 0 && !m_filter.empty() && m_filter == filter && m_nextBatch == batch;
}

void UlsLink::KeepContinuation(const std::string& filter, std::uint64_t nextBatch,
                               std::string cookie) {
    m_filter = filter;
    m_nextBatch = nextBatch;
    m_cookie = std::move(cookie);
}

void UlsLink::ForgetContinuation() {
    m_filter.clear();
    m_cookie.clear();
    m_nextBatch = 0;
}

}  // namespace platform::uls
