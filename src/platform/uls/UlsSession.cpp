/*
 * Runs one handle's directory searches as a state machine around an outside wait: Prepare gives
 * the descriptors and the wake time, Advance then takes a step. Query stores the search and,
 * without a connection, leaves the state at Waiting until Connect or Adopt is called; resolving,
 * connecting and opening follow Connect, and Send issues the request. ReadResults hands entries to
 * TakeEntry and the closing result to TakeFinal, which may send a further request. Finish clears
 * m_search before it reports the end, so code holding a reference to the search must return after
 * calling it.
 */
#include "platform/uls/UlsSession.h"

#include "platform/uls/UlsConnectionSetup.h"
#include "platform/uls/UlsResultDecoder.h"
#include "platform/uls/UlsSchemaMapping.h"

#include <fcntl.h>
#include <ldap.h>
#include <openldap.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace platform::uls {
namespace {

// Sixty-four bits wide, so that products with a batch number are not computed in int.
constexpr auto kBatch = static_cast<std::uint64_t>(kUlsBatchSize);

// Answers of a paged search that mean the server will not page it.
bool RefusesPaging(int code) {
    // The last two codes can have other causes as well, so TakeFinal reads them as a refusal only
    // when no entry of the request has arrived.
    return code == LDAP_UNAVAILABLE_CRITICAL_EXTENSION || code == LDAP_ADMINLIMIT_EXCEEDED ||
           code == LDAP_UNWILLING_TO_PERFORM;
}

}  // namespace

UlsSession::UlsSession(UlsHandle handle, UlsConnectionSettings settings, UlsReceiver& out,
                       Orphan orphan, const UlsLimits& limits)
    : m_handle(handle),
      m_settings(std::move(settings)),
      m_out(out),
      m_orphan(std::move(orphan)),
      m_limits(limits),
      m_lastUsed(Clock::Now()) {}

UlsSession::~UlsSession() { ReleaseConnection(); }

const std::string& UlsSession::PendingFilter() const {
    static const std::string none;
    return m_search ? m_search->filter : none;
}

std::uint64_t UlsSession::PendingBatch() const { return m_search ? m_search->query.batch : 0; }

// The granted link is already set up, so the session goes straight to Ready and a stored search is
// sent at once.
void UlsSession::Adopt(std::unique_ptr<UlsLink> link) {
    m_link = std::move(link);
    m_state = State::Ready;
    if (m_search) Send();
}

void UlsSession::Connect() { StartConnect(); }

bool UlsSession::HoldsSocket() const {
    return m_state == State::Resolving || m_state == State::Connecting ||
           m_state == State::Opening || m_state == State::Ready;
}

bool UlsSession::IsIdle() const { return m_state == State::Ready && !m_search; }

std::unique_ptr<UlsLink> UlsSession::TakeIdleLink() {
    // IsIdle comes first because only the Ready state guarantees that m_link is set.
    if (!IsIdle() || !m_link->IsAlive()) return nullptr;
    m_state = State::Idle;
    return std::move(m_link);
}

void UlsSession::StartConnect() {
    m_state = State::Resolving;
    // A default reason for the message in ConnectNext, used when no address gets as far as a
    // connect that reports its own error.
    m_connectError = ECONNREFUSED;
    m_connectDeadline = Clock::Now() + m_limits.connect;
    m_addresses.clear();
    m_nextAddress = 0;
    m_lookup = std::make_unique<UlsLookup>(m_settings.server, m_settings.port);
    Advance();
}

void UlsSession::ConnectNext() {
    while (m_nextAddress < m_addresses.size()) {
        // The index moves on before the attempt, so FinishConnect can call this method again after
        // a failure and get the next address. The deadline from StartConnect covers all addresses
        // together.
        const sockaddr_storage& address = m_addresses[m_nextAddress++];
        m_fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) continue;
        const socklen_t length =
            address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        // A connect that succeeds at once takes the same path as one in progress: the next poll
        // finds the socket writable and FinishConnect confirms it.
        if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
            errno == EINPROGRESS) {
            m_state = State::Connecting;
            return;
        }
        m_connectError = errno;
        close(m_fd);
        m_fd = -1;
    }
    ConnectFailed("cannot connect to " + Where() + ": " + std::strerror(m_connectError));
}

void UlsSession::FinishConnect() {
    int error = 0;
    socklen_t length = sizeof(error);
    // A finished non-blocking connect leaves its outcome in SO_ERROR, and a refused socket wakes
    // the poll too. errno counts only when getsockopt itself failed.
    if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        m_connectError = error != 0 ? error : errno;
        close(m_fd);
        m_fd = -1;
        ConnectNext();
        return;
    }
    // TLS, the bind and the base, as the settings ask; the socket is the setup's from now on.
    m_setup = std::make_unique<UlsConnectionSetup>(m_fd, m_settings);
    m_state = State::Opening;
    Advance();
}

void UlsSession::FinishOpening() {
    const int fd = m_fd;
    // The descriptor passes to the link below; a value left in m_fd would make ReleaseConnection
    // close it as well.
    m_fd = -1;
    ldap* ld = m_setup->TakeConnection();
    m_link = std::make_unique<UlsLink>(m_settings, fd, ld);
    m_link->SetBaseDn(m_setup->BaseDn());
    m_link->SetCharactersKept(m_setup->CharactersKept());
    m_setup.reset();
    m_state = State::Ready;
    m_failures = 0;
    if (m_search) Send();
}

void UlsSession::ReleaseConnection() noexcept {
    m_link.reset();
    if (m_setup) {
        m_setup.reset();  // closes the socket as well
        // Without this the next line would close the number again, which may by then belong to
        // another open file.
        m_fd = -1;
    }
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    if (!m_lookup) return;
    try {
        if (!m_lookup->Cancel()) m_orphan(std::move(m_lookup));
    } catch (...) {
        (void)m_lookup.release();  // the resolver may still write into it
    }
    m_lookup.reset();
}

void UlsSession::Drop() {
    ReleaseConnection();
    if (m_state != State::Waiting) m_state = State::Idle;
}

void UlsSession::ConnectFailed(std::string problem) {
    // The text is taken by value and stored first, because ReleaseConnection destroys the setup
    // that a caller may have got it from.
    m_problem = std::move(problem);
    ReleaseConnection();
    m_state = State::Idle;
    ++m_failures;
    auto backOff = m_limits.firstBackOff;
    // With a first back-off of 1 s and a longest of 5 s, the third failure in a row doubles twice
    // and gives 4 s; the fourth reaches 8 s, which the min below cuts to 5 s. Stopping at the
    // limit keeps the value from growing with the failure count.
    for (int i = 1; i < m_failures && backOff < m_limits.longestBackOff; ++i) backOff *= 2;
    m_retryAt = Clock::Now() + std::min(backOff, m_limits.longestBackOff);
    if (m_search) Finish(UlsQueryEnd::Unreachable, m_problem);
}

void UlsSession::Query(std::uint32_t serial, UlsQuery query) {
    // Only a request still under way is abandoned. A search that has not been sent yet has msgid
    // -1 and is simply overwritten.
    if (m_search && m_search->msgid >= 0 && m_link) Abandon();
    const auto now = Clock::Now();
    m_search = Search{};
    m_search->serial = serial;
    m_search->filter = UlsSchemaMapping::For(m_settings.schema).Filter(query);
    m_search->query = std::move(query);
    // Counted from the query and not from a request: Send leaves it alone, so a reconnect or a
    // second request gets no fresh time.
    m_search->deadline = now + m_limits.total;
    m_lastUsed = now;
    switch (m_state) {
        case State::Ready:
            Send();
            break;
        case State::Idle:
            // During the back-off the query fails at once with the stored reason, without taking a
            // socket.
            if (m_failures > 0 && now < m_retryAt) {
                Finish(UlsQueryEnd::Unreachable, m_problem);
                break;
            }
            m_state = State::Waiting;
            m_waitingSince = now;
            break;
        // A connection is already on its way and will send whatever search is stored when it is
        // ready. m_waitingSince is left alone, so a replacing query keeps its predecessor's place
        // in the wait.
        case State::Waiting:
        case State::Resolving:
        case State::Connecting:
        case State::Opening:
            break;
    }
}

void UlsSession::Abandon() {
    // Needs a link and a message number from a request in progress; both callers make sure of
    // that.
    ldap_abandon_ext(m_link->Ld(), m_search->msgid, nullptr, nullptr);
    m_search->msgid = -1;
    // The server may still hold the abandoned page; the cookie no longer leads anywhere.
    m_link->ForgetContinuation();
}

// Needs a stored search and a link. It starts the counts of one request afresh but keeps the
// serial, the total deadline and the reconnected mark, since it may run several times for one
// query.
void UlsSession::Send() {
    Search& search = *m_search;
    search.delivered = 0;
    search.received = 0;
    search.usedCookie = false;
    search.referral = false;
    search.idleDeadline = Clock::Now() + m_limits.idle;
    const std::uint64_t batch = search.query.batch;
    constexpr auto kMaxSkip = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    // Keeps (batch + 1) * kBatch within int, which the casts here and in SendPlain rely on. The
    // division avoids an overflow in the test itself.
    if (batch > 0 && batch >= kMaxSkip / kBatch) {
        Finish(UlsQueryEnd::Complete);  // further than any directory reaches
        return;
    }
    const bool continues = m_link->Continues(search.filter, batch);
    // The kept continuation already says that the directory ended before this batch, so there is
    // nothing to ask.
    if (continues && m_link->Exhausted()) {
        Finish(UlsQueryEnd::Complete);
        return;
    }
    bool sent;
    // An e-mail address names one user: a plain search, which leaves the server's paging of
    // the last keyword search alone.
    if (search.query.kind == UlsQuery::Kind::Email || m_link->PagingRefused()) {
        search.phase = Phase::Plain;
        sent = SendPlain();
    } else if (continues) {
        search.phase = Phase::Page;
        search.usedCookie = true;
        const std::string cookie = m_link->Cookie();
        sent = SendPaged(kUlsBatchSize, false, &cookie);
    } else if (batch == 0) {
        search.phase = Phase::Page;
        sent = SendPaged(kUlsBatchSize, false, nullptr);
    } else {
        search.phase = Phase::Skip;
        // For batch 2 this asks for one page of 2 * kBatch bare names; TakeFinal then uses its
        // cookie to fetch the batch itself.
        sent = SendPaged(static_cast<int>(batch * kBatch), true, nullptr);
    }
    if (!sent) {
        // The server dropped the connection unnoticed: one new connection for this query.
        Drop();
        // The mark survives the second Send, so a query that cannot be sent twice running fails
        // instead of reconnecting for ever.
        if (search.reconnected) {
            Finish(UlsQueryEnd::Failed, "the connection to " + Where() + " broke");
        } else {
            search.reconnected = true;
            m_state = State::Waiting;
            m_waitingSince = Clock::Now();
        }
    }
}

bool UlsSession::SendPaged(int size, bool bare, const std::string* cookie) {
    berval cookieValue{};
    if (cookie) {
        cookieValue.bv_val = const_cast<char*>(cookie->data());
        cookieValue.bv_len = cookie->size();
    }
    LDAP* ld = m_link->Ld();
    LDAPControl* paged = nullptr;
    // The 1 marks the control as critical: a server without paging must then refuse the search,
    // which RefusesPaging recognises, instead of ignoring the control. A null cookie starts from
    // the first user.
    if (ldap_create_page_control(ld, size, cookie ? &cookieValue : nullptr, 1, &paged) !=
        LDAP_SUCCESS) {
        return false;
    }
    LDAPControl* controls[] = {paged, nullptr};
    char noAttributes[] = LDAP_NO_ATTRS;
    char* bareList[] = {noAttributes, nullptr};
    char** fields = const_cast<char**>(UlsSchemaMapping::For(m_settings.schema).Attributes());
    const std::string filter = WireFilter();
    const int rc = ldap_search_ext(ld, m_link->BaseDn().c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(),
                                   bare ? bareList : fields, 0, controls, nullptr, nullptr, 0,
                                   &m_search->msgid);
    // ldap_search_ext has encoded the control by the time it returns, so it is freed on success
    // and failure alike.
    ldap_control_free(paged);
    return rc == LDAP_SUCCESS;
}

bool UlsSession::SendPlain() {
    // The size limit is the batch's end; the users before the batch are passed over.
    const std::uint64_t end = (m_search->query.batch + 1) * kBatch;
    char** fields = const_cast<char**>(UlsSchemaMapping::For(m_settings.schema).Attributes());
    // With batch 2 the size limit is 3 * kBatch users, of which TakeEntry passes over the first 2
    // * kBatch.
    return ldap_search_ext(m_link->Ld(), m_link->BaseDn().c_str(), LDAP_SCOPE_SUBTREE,
                           WireFilter().c_str(), fields, 0, nullptr, nullptr, nullptr,
                           static_cast<int>(end), &m_search->msgid) == LDAP_SUCCESS;
}

std::string UlsSession::WireFilter() const {
    if (!m_link->CharactersKept()) return m_search->filter;
    return UlsSchemaMapping::For(m_settings.schema).Filter(m_search->query, true);
}

// The wake time is only ever moved earlier, so a sooner one already set by the caller stands. Idle
// and Waiting add nothing: they are left through Query, Connect or Adopt.
void UlsSession::Prepare(std::vector<pollfd>& fds, Clock::time_point& wake) {
    switch (m_state) {
        case State::Resolving:
            // getaddrinfo_a has no descriptor to wait on; look again shortly.
            wake = std::min({wake, Clock::Now() + std::chrono::milliseconds(5), m_connectDeadline});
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
            // Watched even without a search, so that ReadResults notices when the server closes an
            // idle connection.
            fds.push_back({m_link->Descriptor(), POLLIN, 0});
            if (m_search && m_search->msgid >= 0) {
                wake = std::min({wake, m_search->idleDeadline, m_search->deadline});
            }
            break;
        case State::Idle:
        case State::Waiting:
            break;
    }
}

// Handles one state per call, except where a step leads straight into the next: StartConnect and
// FinishConnect call it again themselves, so a result that is already there needs no further wait.
void UlsSession::Advance() {
    const auto now = Clock::Now();
    if (m_state == State::Resolving) {
        const UlsLookup::State state = m_lookup->Poll();
        if (state == UlsLookup::State::Done) {
            m_addresses = m_lookup->Addresses();
            m_nextAddress = 0;
            m_lookup.reset();
            ConnectNext();
        } else if (state == UlsLookup::State::Failed || now >= m_connectDeadline) {
            ConnectFailed("cannot find the address of " + m_settings.server + " within " +
                          Within(m_limits.connect));
        }
        return;
    }
    if (m_state == State::Connecting) {
        pollfd fd{m_fd, POLLOUT, 0};
        // A failed connect also makes poll return above zero, through POLLERR or POLLHUP, so
        // FinishConnect must still check the outcome.
        if (poll(&fd, 1, 0) > 0) {
            FinishConnect();
        } else if (now >= m_connectDeadline) {
            ConnectFailed(Where() + " did not accept the connection within " +
                          Within(m_limits.connect));
        }
        return;
    }
    if (m_state == State::Opening) {
        const UlsConnectionSetup::State state = m_setup->Advance();
        // The setup's result is looked at before the deadline, so a setup that finishes in this
        // very step still counts.
        if (state == UlsConnectionSetup::State::Ready) {
            FinishOpening();
        } else if (state == UlsConnectionSetup::State::Failed) {
            ConnectFailed(m_setup->Problem());
        } else if (now >= m_connectDeadline) {
            ConnectFailed(Where() + " did not set up the connection within " +
                          Within(m_limits.connect));
        }
        return;
    }
    if (m_state == State::Ready) ReadResults();
}

void UlsSession::ReadResults() {
    // Reads until nothing more is at hand. Drop leaves Ready and so ends the loop; after a plain
    // Finish the next round takes the branch without a search.
    while (m_state == State::Ready) {
        LDAP* ld = m_link->Ld();
        pollfd fd{m_link->Descriptor(), POLLIN, 0};
        const bool readable = poll(&fd, 1, 0) > 0;
        if (!m_search || m_search->msgid < 0) {
            // Nothing is asked: anything readable now is the server closing the connection.
            if (!readable) return;
            LDAPMessage* raw = nullptr;
            timeval zero{0, 0};
            const int rc = ldap_result(ld, LDAP_RES_ANY, LDAP_MSG_ONE, &zero, &raw);
            UlsMessage message(raw);
            if (rc == -1) Drop();
            return;
        }
        const auto now = Clock::Now();
        // A server that sends a byte now and then is still held to the whole query's time.
        if (readable) m_search->idleDeadline = now + m_limits.idle;
        LDAPMessage* raw = nullptr;
        timeval zero{0, 0};
        // Called even when the socket is quiet, because libldap may already have read further
        // messages into its own memory.
        const int rc = ldap_result(ld, m_search->msgid, LDAP_MSG_ONE, &zero, &raw);
        UlsMessage message(raw);
        if (rc == 0) {
            // The deadlines are tested only when no message is at hand, so answers that have
            // already arrived are still handled.
            if (now >= m_search->idleDeadline) {
                Drop();  // a server that does not answer is not asked again on this socket
                Finish(Broken(), Where() + " sent nothing for " + Within(m_limits.idle));
            } else if (now >= m_search->deadline) {
                Drop();
                Finish(Broken(), Where() + " did not finish its answer in time");
            }
            return;
        }
        if (rc == -1) {
            Drop();
            Finish(Broken(), "the connection to " + Where() + " broke");
            return;
        }
        if (rc == LDAP_RES_SEARCH_ENTRY) {
            TakeEntry(message.get());
        } else if (rc == LDAP_RES_SEARCH_REFERENCE) {
            m_search->referral = true;
        } else if (rc == LDAP_RES_SEARCH_RESULT) {
            TakeFinal(message.get());
        }
    }
}

void UlsSession::TakeEntry(void* rawMessage) {
    auto* message = static_cast<LDAPMessage*>(rawMessage);
    Search& search = *m_search;
    // For batch 2, Skip passes over 2 * kBatch entries and expects no more, Plain passes over the
    // same number and expects 3 * kBatch, and Page delivers from its first entry and expects
    // kBatch.
    const std::uint64_t skip = search.phase == Phase::Page ? 0 : search.query.batch * kBatch;
    const std::uint64_t asked = search.phase == Phase::Skip ? skip : skip + kBatch;
    if (++search.received > asked) {
        // More than was asked for: the batch is whole, the rest is not read.
        Abandon();
        Drop();
        Finish(UlsQueryEnd::Complete);
        return;
    }
    if (search.received <= skip || search.phase == Phase::Skip) {
        // Each skipped user adds time, so a distant batch is not cut off merely for the way to it.
        search.deadline += m_limits.perSkippedUser;
        return;
    }
    auto fields = DecodeEntry(m_link->Ld(), message, UlsSchemaMapping::For(m_settings.schema));
    // An entry that gives no result has still been counted in received, which keeps the batch
    // limits in step with what the server sent.
    if (!fields) return;
    ++search.delivered;
    m_out.Found(m_handle, search.serial, std::move(*fields));
}

void UlsSession::TakeFinal(void* rawMessage) {
    Search& search = *m_search;
    // The request is over: Query must not abandon it, and Prepare must no longer wait for its
    // deadlines.
    search.msgid = -1;
    const UlsFinal final = DecodeFinal(m_link->Ld(), static_cast<LDAPMessage*>(rawMessage));
    const bool keyword = search.query.kind == UlsQuery::Kind::Keyword;
    if (search.phase == Phase::Plain) {
        if (final.code == LDAP_SUCCESS) {
            Finish(search.referral ? UlsQueryEnd::Referral : UlsQueryEnd::Complete);
        } else if (final.code == LDAP_SIZELIMIT_EXCEEDED) {
            // Our own limit is the batch's end; a server limit below it cuts the batch.
            const bool whole = search.received >= (search.query.batch + 1) * kBatch;
            Finish(whole ? UlsQueryEnd::Complete : UlsQueryEnd::SizeLimit);
        } else if (final.referral) {
            Finish(UlsQueryEnd::Referral);
        } else {
            Finish(Broken(), Refused(final.code));
        }
        return;
    }
    if (final.code != LDAP_SUCCESS) {
        m_link->ForgetContinuation();
        // Send clears usedCookie and the continuation is forgotten, so the second attempt starts
        // from the beginning of the directory and cannot come back here on the same cookie.
        if (search.usedCookie) {
            // The server no longer knows where the last batch ended: reach it afresh.
            Send();
            return;
        }
        // Once the refusal is noted on the link, Send chooses the plain search, which is handled
        // above and never reaches this test again.
        if (RefusesPaging(final.code) && search.received == 0) {
            m_link->RefusePaging();
            Send();
            return;
        }
        if (final.code == LDAP_SIZELIMIT_EXCEEDED) {
            Finish(UlsQueryEnd::SizeLimit);
        } else if (final.referral) {
            Finish(UlsQueryEnd::Referral);
        } else {
            Finish(Broken(), Refused(final.code));
        }
        return;
    }
    if (search.phase == Phase::Skip) {
        // An empty cookie means the server has no further page, so the directory ends before this
        // batch. Keeping that under the same batch number lets Send answer a repeated query
        // without a request.
        if (final.cookie.empty()) {
            if (keyword) m_link->KeepContinuation(search.filter, search.query.batch, {});
            Finish(UlsQueryEnd::Complete);
            return;
        }
        search.phase = Phase::Page;
        // TakeEntry counts per request, so the names just skipped must not use up the page that
        // follows. The paging standard allows the page size to change between requests.
        search.received = 0;
        search.idleDeadline = Clock::Now() + m_limits.idle;
        if (!SendPaged(kUlsBatchSize, false, &final.cookie)) {
            Drop();
            Finish(UlsQueryEnd::Failed, "the connection to " + Where() + " broke");
        }
        return;
    }
    // The cookie leads to the users after this batch, hence batch + 1.
    m_link->KeepContinuation(search.filter, search.query.batch + 1, final.cookie);
    Finish(search.referral ? UlsQueryEnd::Referral : UlsQueryEnd::Complete);
}

UlsQueryEnd UlsSession::Broken() const {
    return m_search && m_search->delivered > 0 ? UlsQueryEnd::Broken : UlsQueryEnd::Failed;
}

std::string UlsSession::Refused(int code) const {
    if (code < 0) return Where() + " sent an answer that cannot be read";
    return Where() + " answered the search with: " + ldap_err2string(code);
}

std::string UlsSession::Within(std::chrono::milliseconds time) {
    const auto ms = time.count();
    std::string words = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps the leading zeros: 50 ms becomes "1050", then "050", then "05", which
        // gives "0.05 s"; 1500 ms gives "1.5 s".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        words += "." + fraction;
    }
    return words + " s";
}

void UlsSession::Finish(UlsQueryEnd end, const std::string& problem) {
    Search& search = *m_search;
    // Copied out because the reset below destroys the search that the reference points to.
    const std::uint32_t serial = search.serial;
    const int delivered = search.delivered;
    m_search.reset();
    if (m_state == State::Waiting) m_state = State::Idle;
    m_lastUsed = Clock::Now();
    // The reason is passed on only for these two ends; a search that broke after delivering users
    // reports the end and their number without a text.
    const bool failed = end == UlsQueryEnd::Failed || end == UlsQueryEnd::Unreachable;
    m_out.Ended(m_handle, serial, end, delivered, failed ? problem : "");
}

// Does not count as a failed connect, so m_failures and the back-off stay as they were. The state
// is set before Finish, which leaves the session ready for a new query even if reporting throws.
void UlsSession::Abort() noexcept {
    ReleaseConnection();
    m_state = State::Idle;
    if (!m_search) return;
    try {
        Finish(UlsQueryEnd::Failed, "the answer of " + Where() + " could not be handled");
    } catch (...) {
        m_search.reset();  // nothing can be posted: the window waits for its own time-out
    }
}

std::string UlsSession::Where() const {
    return m_settings.server + ":" + std::to_string(m_settings.port);
}

}  // namespace platform::uls
