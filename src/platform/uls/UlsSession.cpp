#include "platform/uls/UlsSession.h"

#include "platform/text/Utf8.h"
#include "platform/uls/UlsConnectionSetup.h"
#include "platform/uls/UlsQueryDoneEvent.h"
#include "platform/uls/UlsResultEvent.h"
#include "platform/uls/UlsSchemaMapping.h"

#include <fcntl.h>
#include <ldap.h>
#include <openldap.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace platform::uls {
namespace {

struct MessageFree {
    void operator()(LDAPMessage* message) const { ldap_msgfree(message); }
};
using Message = std::unique_ptr<LDAPMessage, MessageFree>;

std::string FirstValue(LDAP* ld, LDAPMessage* entry, const char* attribute) {
    berval** values = ldap_get_values_len(ld, entry, attribute);
    if (!values) return {};
    std::string value;
    if (values[0]) value.assign(values[0]->bv_val, values[0]->bv_len);
    ldap_value_free_len(values);
    // The texts are handed on zero-terminated, so an embedded NUL ends the value.
    value.resize(std::char_traits<char>::length(value.c_str()));
    return text::FromLegacy8Bit(value);
}

}  // namespace

UlsSession::UlsSession(UlsHandle handle, UlsConnectionSettings settings, Post post, Orphan orphan)
    : m_handle(handle),
      m_post(std::move(post)),
      m_orphan(std::move(orphan)),
      m_settings(std::move(settings)),
      m_mapping(UlsSchemaMapping::For(m_settings.schema)) {
    StartConnect();
}

UlsSession::~UlsSession() {
    Drop();
    if (m_lookup && !m_lookup->Cancel()) m_orphan(std::move(m_lookup));
}

void UlsSession::StartConnect() {
    m_state = State::Resolving;
    m_connectDeadline = Clock::now() + kConnectTime;
    m_lookup = std::make_unique<UlsLookup>(m_settings.server, m_settings.port);
    Advance();
}

void UlsSession::ConnectNext() {
    while (m_nextAddress < m_addresses.size()) {
        const sockaddr_storage& address = m_addresses[m_nextAddress++];
        m_fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) continue;
        const socklen_t length =
            address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
            errno == EINPROGRESS) {
            m_state = State::Connecting;
            return;
        }
        m_connectError = errno;
        close(m_fd);
        m_fd = -1;
    }
    Fail("cannot connect to " + Where() + ": " + std::strerror(m_connectError));
}

void UlsSession::FinishConnect() {
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        m_connectError = error != 0 ? error : errno;
        close(m_fd);
        m_fd = -1;
        ConnectNext();
        return;
    }
    m_setup = std::make_unique<UlsConnectionSetup>(m_fd, m_settings);
    m_state = State::Opening;
    Advance();
}

void UlsSession::FinishOpening() {
    m_ld = m_setup->TakeConnection();
    m_baseDn = m_setup->BaseDn();
    m_setup.reset();
    m_state = State::Ready;
    m_connectedOnce = true;
    if (m_waiting) {
        m_waiting = false;
        Send();
    }
}

void UlsSession::Drop() {
    if (m_setup) {
        m_setup.reset();  // closes the socket as well
        m_fd = -1;
    } else if (m_ld) {
        ldap_unbind_ext(m_ld, nullptr, nullptr);  // closes the socket as well
        m_ld = nullptr;
        m_fd = -1;
    } else if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    m_pagedFilter.clear();
    m_cookie.clear();
    if (m_state == State::Ready || m_state == State::Connecting || m_state == State::Opening) {
        m_state = State::Dropped;
    }
}

void UlsSession::Fail(std::string problem) {
    if (m_setup) {
        m_setup.reset();
    } else if (m_fd >= 0) {
        close(m_fd);
    }
    m_fd = -1;
    m_lookup.reset();
    m_problem = std::move(problem);
    // A server that once answered is tried again by the next query.
    m_state = m_connectedOnce ? State::Dropped : State::Failed;
    if (m_search) Finish(false, m_problem);
}

void UlsSession::Query(std::uint32_t serial, UlsQuery query) {
    if (m_search && m_search->msgid >= 0 && m_ld) {
        ldap_abandon_ext(m_ld, m_search->msgid, nullptr, nullptr);
        m_pagedFilter.clear();
        m_cookie.clear();
    }
    m_search = Search{};
    m_search->serial = serial;
    m_search->filter = m_mapping.Filter(query);
    m_search->query = std::move(query);
    switch (m_state) {
        case State::Ready:
            Send();
            break;
        case State::Failed:
            Finish(false, m_problem);
            break;
        case State::Dropped:
            m_waiting = true;
            m_nextAddress = 0;
            m_addresses.clear();
            StartConnect();
            break;
        case State::Resolving:
        case State::Connecting:
        case State::Opening:
            m_waiting = true;
            break;
    }
}

void UlsSession::Send() {
    Search& search = *m_search;
    search.delivered = 0;
    search.usedCookie = false;
    search.deadline = Clock::now() + kSearchTime;
    const std::uint64_t batch = search.query.batch;
    const bool continues = m_pagedFilter == search.filter && m_nextBatch == batch && batch > 0;
    if (continues && m_exhausted) {
        Finish(true);
        return;
    }
    constexpr auto kMaxSkip = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (!continues && batch > 0 && batch > kMaxSkip / kUlsBatchSize) {
        Finish(true);  // further than any directory reaches
        return;
    }
    bool sent;
    if (continues) {
        search.phase = Phase::Page;
        search.usedCookie = true;
        sent = SendPage(kUlsBatchSize, false, &m_cookie);
    } else if (batch == 0) {
        search.phase = Phase::Page;
        sent = SendPage(kUlsBatchSize, false, nullptr);
    } else {
        search.phase = Phase::Skip;
        sent = SendPage(static_cast<int>(batch * kUlsBatchSize), true, nullptr);
    }
    if (!sent) {
        // The server dropped the connection unnoticed: one new connection for this query.
        Drop();
        if (search.reconnected) {
            Finish(false, "the connection to " + Where() + " broke");
        } else {
            search.reconnected = true;
            m_waiting = true;
            StartConnect();
        }
    }
}

bool UlsSession::SendPage(int size, bool bare, const std::string* cookie) {
    berval cookieValue{};
    if (cookie) {
        cookieValue.bv_val = const_cast<char*>(cookie->data());
        cookieValue.bv_len = cookie->size();
    }
    LDAPControl* paged = nullptr;
    if (ldap_create_page_control(m_ld, size, cookie ? &cookieValue : nullptr, 1, &paged) !=
        LDAP_SUCCESS) {
        return false;
    }
    LDAPControl* controls[] = {paged, nullptr};
    char noAttributes[] = LDAP_NO_ATTRS;
    char* bareList[] = {noAttributes, nullptr};
    const int rc =
        ldap_search_ext(m_ld, m_baseDn.c_str(), LDAP_SCOPE_SUBTREE, m_search->filter.c_str(),
                        bare ? bareList : const_cast<char**>(m_mapping.Attributes()), 0, controls,
                        nullptr, nullptr, 0, &m_search->msgid);
    ldap_control_free(paged);
    return rc == LDAP_SUCCESS;
}

bool UlsSession::CanHandOver() const {
    if (m_state != State::Ready || m_search || m_cookie.empty()) return false;
    // Anything readable on an idle connection is the server closing it.
    pollfd fd{m_fd, POLLIN, 0};
    return poll(&fd, 1, 0) == 0;
}

void UlsSession::HandOver(UlsHandle handle, Post post) {
    m_handle = handle;
    m_post = std::move(post);
}

void UlsSession::Prepare(std::vector<pollfd>& fds, Clock::time_point& wake) {
    switch (m_state) {
        case State::Resolving:
            // getaddrinfo_a has no descriptor to wait on; look again shortly.
            wake = std::min({wake, Clock::now() + std::chrono::milliseconds(5), m_connectDeadline});
            break;
        case State::Connecting:
            fds.push_back({m_fd, POLLOUT, 0});
            wake = std::min(wake, m_connectDeadline);
            break;
        case State::Opening:
            m_setup->Prepare(fds);
            wake = std::min(wake, m_connectDeadline);
            break;
        case State::Ready:
            fds.push_back({m_fd, POLLIN, 0});
            if (m_search && m_search->msgid >= 0) wake = std::min(wake, m_search->deadline);
            break;
        case State::Failed:
        case State::Dropped:
            break;
    }
}

void UlsSession::Advance() {
    const auto now = Clock::now();
    if (m_state == State::Resolving) {
        const UlsLookup::State state = m_lookup->Poll();
        if (state == UlsLookup::State::Done) {
            m_addresses = m_lookup->Addresses();
            m_nextAddress = 0;
            m_lookup.reset();
            ConnectNext();
        } else if (state == UlsLookup::State::Failed) {
            Fail("cannot find the address of " + m_settings.server);
        } else if (now >= m_connectDeadline) {
            if (!m_lookup->Cancel()) m_orphan(std::move(m_lookup));
            m_lookup.reset();
            Fail("cannot find the address of " + m_settings.server + " within " +
                 Seconds(kConnectTime));
        }
        return;
    }
    if (m_state == State::Connecting) {
        pollfd fd{m_fd, POLLOUT, 0};
        if (poll(&fd, 1, 0) > 0) {
            FinishConnect();
        } else if (now >= m_connectDeadline) {
            Fail(Where() + " did not accept the connection within " + Seconds(kConnectTime));
        }
        return;
    }
    if (m_state == State::Opening) {
        const UlsConnectionSetup::State state = m_setup->Advance();
        if (state == UlsConnectionSetup::State::Ready) {
            FinishOpening();
        } else if (state == UlsConnectionSetup::State::Failed) {
            Fail(m_setup->Problem());
        } else if (now >= m_connectDeadline) {
            Fail(Where() + " did not set up the connection within " + Seconds(kConnectTime));
        }
        return;
    }
    if (m_state == State::Ready) ReadResults();
}

void UlsSession::ReadResults() {
    for (;;) {
        if (!m_search || m_search->msgid < 0) {
            // Nothing is asked: anything readable now is the server closing the connection.
            pollfd fd{m_fd, POLLIN, 0};
            if (poll(&fd, 1, 0) <= 0) return;
            LDAPMessage* raw = nullptr;
            timeval zero{0, 0};
            const int rc = ldap_result(m_ld, LDAP_RES_ANY, LDAP_MSG_ONE, &zero, &raw);
            Message message(raw);
            if (rc == -1) Drop();
            return;
        }
        LDAPMessage* raw = nullptr;
        timeval zero{0, 0};
        const int rc = ldap_result(m_ld, m_search->msgid, LDAP_MSG_ONE, &zero, &raw);
        Message message(raw);
        if (rc == 0) {
            if (Clock::now() >= m_search->deadline) {
                Drop();  // a server that does not answer is not asked again on this socket
                Finish(false, Where() + " did not answer within " + Seconds(kSearchTime));
            }
            return;
        }
        if (rc == -1) {
            Drop();
            Finish(false, "the connection to " + Where() + " broke");
            return;
        }
        if (rc == LDAP_RES_SEARCH_ENTRY) {
            TakeEntry(message.get());
        } else if (rc == LDAP_RES_SEARCH_RESULT) {
            TakeFinal(message.get());
        }
    }
}

void UlsSession::TakeEntry(void* rawMessage) {
    auto* message = static_cast<LDAPMessage*>(rawMessage);
    Search& search = *m_search;
    // The users before the batch are skipped; a server that sends more than a page is cut.
    if (search.phase == Phase::Skip || search.delivered >= kUlsBatchSize) return;
    std::array<std::string, 8> fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (const char* attribute : m_mapping.Fields()[i]) {
            fields[i] = FirstValue(m_ld, message, attribute);
            if (!fields[i].empty()) break;
        }
    }
    ++search.delivered;
    m_post(search.serial, new UlsResultEvent(m_handle, search.serial, std::move(fields)));
}

void UlsSession::TakeFinal(void* rawMessage) {
    auto* message = static_cast<LDAPMessage*>(rawMessage);
    Search& search = *m_search;
    search.msgid = -1;
    int code = LDAP_OTHER;
    LDAPControl** controls = nullptr;
    if (ldap_parse_result(m_ld, message, &code, nullptr, nullptr, nullptr, &controls, 0) !=
        LDAP_SUCCESS) {
        code = LDAP_OTHER;
    }
    std::string cookie;
    if (controls) {
        if (LDAPControl* paged = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr)) {
            ber_int_t estimate = 0;
            berval value{};
            if (ldap_parse_pageresponse_control(m_ld, paged, &estimate, &value) == LDAP_SUCCESS) {
                if (value.bv_val) cookie.assign(value.bv_val, value.bv_len);
                ber_memfree(value.bv_val);
            }
        }
        ldap_controls_free(controls);
    }
    if (code != LDAP_SUCCESS) {
        m_pagedFilter.clear();
        m_cookie.clear();
        if (search.usedCookie) {
            // The server no longer knows where the last batch ended: reach it afresh.
            m_nextBatch = 0;
            Send();
            return;
        }
        Finish(false, Where() + " answered the search with: " + ldap_err2string(code));
        return;
    }
    if (search.phase == Phase::Skip) {
        if (cookie.empty()) {
            m_pagedFilter = search.filter;
            m_nextBatch = search.query.batch;
            m_exhausted = true;
            Finish(true);
            return;
        }
        search.phase = Phase::Page;
        if (!SendPage(kUlsBatchSize, false, &cookie)) {
            Drop();
            Finish(false, "the connection to " + Where() + " broke");
        }
        return;
    }
    m_pagedFilter = search.filter;
    m_nextBatch = search.query.batch + 1;
    m_cookie = std::move(cookie);
    m_exhausted = m_cookie.empty();
    Finish(true);
}

std::string UlsSession::Where() const {
    return m_settings.server + ":" + std::to_string(m_settings.port);
}

std::string UlsSession::Seconds(std::chrono::seconds time) {
    return std::to_string(time.count()) + " s";
}

void UlsSession::Finish(bool answered, const std::string& problem) {
    Search& search = *m_search;
    m_post(search.serial,
           new UlsQueryDoneEvent(m_handle, search.serial, answered, search.delivered, problem));
    m_search.reset();
    m_waiting = false;
}

}  // namespace platform::uls
