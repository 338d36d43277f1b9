/*
 * Runs a loopback TCP server that reads LDAP requests and answers searches with hand-built BER.
 * One thread accepts connections and gives each a thread of its own, where Serve cuts the byte
 * stream into whole messages, finds the id and operation tag and passes searches to Respond. The
 * Answer given at construction picks the reply. A false from Send travels up through Respond to
 * Serve and ends the connection; since Send also returns false once m_stop is set, even the
 * endless replies can be joined by the destructor.
 */
#include "support/HostileLdapServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace testing_support {
namespace {

constexpr const char* kPagedOid = "1.2.840.113556.1.4.319";
constexpr int kProtocolError = 2;

// Lengths below 128 take one byte. Longer ones take 0x80 plus the count of length bytes, then the
// length with its high byte first: 300 becomes 82 01 2C.
std::string Length(std::size_t length) {
    if (length < 0x80) return std::string(1, static_cast<char>(length));
    std::string bytes;
    for (std::size_t rest = length; rest > 0; rest >>= 8) {
        bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
    }
    return static_cast<char>(0x80 | bytes.size()) + bytes;
}

std::string Tlv(unsigned char tag, const std::string& content) {
    return static_cast<char>(tag) + Length(content.size()) + content;
}

// Writes four bytes, high byte first, then drops leading zeros as long as the next byte's top bit
// is clear, because that bit is the sign: 5 becomes 05, but 128 stays 00 80.
std::string Integer(unsigned char tag, int value) {
    std::string bytes;
    for (int i = 3; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    while (bytes.size() > 1 && bytes[0] == 0 && !(bytes[1] & 0x80)) bytes.erase(0, 1);
    return Tlv(tag, bytes);
}

// `controls` must already carry its own 0xA0 tag, as the PagedControl functions return it; when
// empty it adds nothing.
std::string Message(int id, const std::string& operation, const std::string& controls = {}) {
    return Tlv(0x30, Integer(0x02, id) + operation + controls);
}

std::string Attribute(const std::string& type, const std::string& value) {
    return Tlv(0x30, Tlv(0x04, type) + Tlv(0x31, Tlv(0x04, value)));
}

// With no values the attribute list is still written, as an empty sequence (30 00), so the entry
// stays well formed.
std::string EntryOf(int id, const std::vector<std::pair<std::string, std::string>>& values,
                    const std::string& dn) {
    std::string attributes;
    for (const auto& [type, value] : values) attributes += Attribute(type, value);
    return Message(id, Tlv(0x64, Tlv(0x04, dn) + Tlv(0x30, attributes)));
}

std::string PagedControlWithoutValue() { return Tlv(0xA0, Tlv(0x30, Tlv(0x04, kPagedOid))); }

// The control's value is BER inside an octet string: a size estimate of 0 and the cookie. An empty
// cookie tells the client that no page follows.
std::string PagedControl(const std::string& cookie) {
    const std::string value = Tlv(0x30, Integer(0x02, 0) + Tlv(0x04, cookie));
    return Tlv(0xA0, Tlv(0x30, Tlv(0x04, kPagedOid) + Tlv(0x04, value)));
}

// The two empty strings are the matched DN and the error text, which must be present even when
// empty. `cookie` counts only when `paged` is set.
std::string Done(int id, int code, bool paged, const std::string& cookie = {},
                 const std::string& referral = {}) {
    std::string result = Integer(0x0A, code) + Tlv(0x04, "") + Tlv(0x04, "");
    if (!referral.empty()) result += Tlv(0xA3, Tlv(0x04, referral));
    return Message(id, Tlv(0x65, result), paged ? PagedControl(cookie) : std::string());
}

// The length of the first whole BER element of `bytes`, 0 while it is incomplete.
std::size_t ElementLength(const std::string& bytes) {
    if (bytes.size() < 2) return 0;
    const auto first = static_cast<unsigned char>(bytes[1]);
    std::size_t header = 2;
    std::size_t length = first;
    // In the long form the low seven bits count the length bytes. For 30 82 01 2C the count is 2,
    // the length 300 and the header 4 bytes, so the element is whole at 304 bytes.
    if (first & 0x80) {
        const std::size_t count = first & 0x7F;
        if (bytes.size() < 2 + count) return 0;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) {
            length = (length << 8) | static_cast<unsigned char>(bytes[2 + i]);
        }
        header += count;
    }
    return bytes.size() >= header + length ? header + length : 0;
}

// Whether the search request at `op` asks for the root DSE: an empty base, scope base.
bool IsRootDseSearch(const std::string& message, std::size_t op) {
    const auto first = static_cast<unsigned char>(message[op + 1]);
    const std::size_t body = op + 2 + (first & 0x80 ? first & 0x7F : 0);
    // The literal's length is given because it holds zero bytes; a plain conversion would stop at
    // the first one.
    return body + 5 <= message.size() &&
           message.compare(body, 5, std::string("\x04\x00\x0a\x01\x00", 5)) == 0;
}

}  // namespace

// The email is also part of the DN, so entries with different emails get different DNs.
std::string HostileLdapServer::Entry(int id, const std::string& name, const std::string& email) {
    return EntryOf(id, {{"ulsName", name}, {"ulsEmail", email}},
                   "ulsId=" + email + ",ou=users,o=uls");
}

HostileLdapServer::HostileLdapServer(Answer answer, int entries, std::chrono::milliseconds drip)
    : m_answer(answer), m_entries(entries), m_drip(drip) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The address asks for port 0, so the kernel picks a free port and getsockname reads it back.
    // On failure m_port stays 0 and no thread starts.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_listen, 16) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1";
        return;
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

HostileLdapServer::~HostileLdapServer() {
    // The order matters: once the acceptor is joined nothing adds to m_connections, so the loop
    // needs no lock, and the listening socket is closed only when no thread polls it any more.
    m_stop = true;
    if (m_acceptor.joinable()) m_acceptor.join();
    for (std::thread& connection : m_connections) connection.join();
    if (m_listen >= 0) close(m_listen);
}

void HostileLdapServer::Accept() {
    while (!m_stop) {
        pollfd fd{m_listen, POLLIN, 0};
        // The short wait lets the loop notice m_stop within about 20 ms when nobody connects.
        if (poll(&fd, 1, 20) <= 0) continue;
        // The client socket is non-blocking so that a client that stops reading cannot hold Send
        // inside send(), where it would not see m_stop.
        const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) continue;
        std::lock_guard lock(m_mutex);
        // A finished connection closes its socket here, but its thread object stays in the vector
        // until the destructor joins it.
        m_connections.emplace_back([this, client] {
            Serve(client);
            close(client);
        });
    }
}

bool HostileLdapServer::Send(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (m_stop) return false;
        // A partial send advances `sent` and the loop goes on with the rest. MSG_NOSIGNAL turns a
        // write to a closed connection into an error; otherwise SIGPIPE could end the whole test
        // process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The socket's buffer is full: wait briefly for room, then look at m_stop again before the
        // next try.
        pollfd out{fd, POLLOUT, 0};
        poll(&out, 1, 20);
    }
    return true;
}

void HostileLdapServer::Serve(int fd) {
    // Keeps the bytes of an unfinished message between reads; the inner loop also handles several
    // messages that came in one read.
    std::string pending;
    while (!m_stop) {
        pollfd in{fd, POLLIN, 0};
        if (poll(&in, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(got));
        while (const std::size_t whole = ElementLength(pending)) {
            const std::string message = pending.substr(0, whole);
            pending.erase(0, whole);
            // SEQUENCE, INTEGER id, then the operation's tag.
            const auto first = static_cast<unsigned char>(message[1]);
            // `start` is where the id's tag lies. For 30 0C 02 01 05 63 it is 2, idLength is 1,
            // the id is 5 and the operation tag 63 is found at index 5.
            const std::size_t start = 2 + (first & 0x80 ? first & 0x7F : 0);
            if (message.size() < start + 3 || message[start] != 0x02) return;
            const auto idLength = static_cast<unsigned char>(message[start + 1]);
            int id = 0;
            for (std::size_t i = 0; i < idLength && start + 2 + i < message.size(); ++i) {
                id = (id << 8) | static_cast<unsigned char>(message[start + 2 + i]);
            }
            const std::size_t op = start + 2 + idLength;
            if (op >= message.size()) return;
            const auto tag = static_cast<unsigned char>(message[op]);
            if (tag == 0x42) return;  // unbind
            if (tag == 0x77) {
                // An extended operation (StartTLS): refused as by a server that knows none.
                if (!Send(fd, Message(id, Tlv(0x78, Integer(0x0A, kProtocolError) + Tlv(0x04, "") +
                                                        Tlv(0x04, ""))))) {
                    return;
                }
                continue;
            }
            // Other operations are passed over without a reply, and the connection stays open.
            if (tag != 0x63) continue;
            if (IsRootDseSearch(message, op)) {
                if (!RespondRootDse(fd, id)) return;
                continue;
            }
            // The OID travels as text in the control, so a search of the raw bytes finds it
            // without decoding the request.
            const bool paged = message.find(kPagedOid) != std::string::npos;
            // Counted before the reply, so searches with an endless answer count too; root DSE
            // lookups have already been handled above and do not.
            ++m_searches;
            if (paged) ++m_pagedSearches;
            if (!Respond(fd, id, paged)) return;
        }
    }
}

bool HostileLdapServer::SendHugeLength(int fd, int id) {
    // 2^31 bytes announced; what follows is sent as long as anybody reads it.
    std::string head = "\x30\x84\x80\x00\x00\x00";
    head += Integer(0x02, id) + "\x64\x84\x7f\xff\xff\xf0";
    if (!Send(fd, head)) return false;
    const std::string zeros(65536, '\0');
    // Ends only when Send fails, because the client has gone or the server is stopping, so this
    // function has no successful return.
    while (Send(fd, zeros)) {
    }
    return false;
}

bool HostileLdapServer::RespondRootDse(int fd, int id) {
    // With the other answers the root DSE is sound, so a client that asks for it first still gets
    // to its real search.
    if (m_answer == Answer::HugeRootDse) return SendHugeLength(fd, id);
    return Send(fd, EntryOf(id, {{"namingContexts", "o=uls"}}, "")) && Send(fd, Done(id, 0, false));
}

bool HostileLdapServer::Respond(int fd, int id, bool paged) {
    // Sends users numbered from 1 and stops at the first failed Send, so the `&&` chains below
    // send nothing more on a dead connection.
    const auto users = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i + 1);
            if (!Send(fd, Entry(id, "Hostile User " + n, "user" + n + "@hostile.example"))) {
                return false;
            }
        }
        return true;
    };
    switch (m_answer) {
        case Answer::HugeLength:
            return SendHugeLength(fd, id);
        case Answer::EndlessEntries:
            for (int i = 0;; ++i) {
                if (!Send(fd, Entry(id, "Endless " + std::to_string(i), "e@hostile.example"))) {
                    return false;
                }
            }
        case Answer::Garbage: {
            // The fixed seed and the wrapping unsigned arithmetic give the same noise on each run,
            // so a failure can be repeated.
            std::uint32_t state = 12345;
            std::string noise(4096, '\0');
            for (;;) {
                for (char& c : noise) {
                    state = state * 1103515245 + 12345;
                    c = static_cast<char>(state >> 24);
                }
                if (!Send(fd, noise)) return false;
            }
        }
        case Answer::Drip:
            for (int i = 0;; ++i) {
                // An entry is roughly a hundred bytes, so at the default 100 ms per byte it takes
                // about ten seconds. The sleep does not watch m_stop, so the destructor may have
                // to wait out one drip.
                for (const char c : Entry(id, "Drip " + std::to_string(i), "d@hostile.example")) {
                    if (!Send(fd, std::string(1, c))) return false;
                    std::this_thread::sleep_for(m_drip);
                }
            }
        case Answer::PacedEntries:
            for (int i = 0;; ++i) {
                if (!Send(fd, Entry(id, "Paced " + std::to_string(i), "p@hostile.example"))) {
                    return false;
                }
                std::this_thread::sleep_for(m_drip);
            }
        case Answer::HugeCookie:
            // The control is sent even if the search was not paged.
            return users(m_entries) && Send(fd, Done(id, 0, true, std::string(4 << 20, 'c')));
        case Answer::HugeValues:
            for (int i = 0; i < m_entries; ++i) {
                // Four values of 204,800 bytes make each entry about 800 KiB. The letter changes
                // with the entry and starts again at 'a' after 26.
                const std::string big(200 << 10, static_cast<char>('a' + i % 26));
                if (!Send(fd, EntryOf(id,
                                      {{"ulsName", big},
                                       {"ulsEmail", big},
                                       {"ulsComments", big},
                                       {"ulsStatus", big + "s=b"}},
                                      "ulsId=big,o=uls"))) {
                    return false;
                }
            }
            return Send(fd, Done(id, 0, paged));
        case Answer::EntriesThenSizeLimit:
            // Result code 4 is sizeLimitExceeded; the users before it are valid, and no paged
            // control comes with it.
            return users(m_entries) && Send(fd, Done(id, 4, false));
        case Answer::EntriesThenReferral:
            // The referral comes in both forms: a search reference message among the results, then
            // result code 10 with the address in the final message.
            return users(m_entries) &&
                   Send(fd, Message(id, Tlv(0x73, Tlv(0x04, "ldap://elsewhere.example/o=uls")))) &&
                   Send(fd, Done(id, 10, false, {}, "ldap://elsewhere.example/o=uls"));
        case Answer::EntriesThenDrop:
            // The result does not matter: returning false makes Serve end, and the connection
            // closes without a final message.
            users(m_entries);
            return false;
        case Answer::BlankEntries:
            // One entry has no attributes and one only a status; the named user after them shows
            // whether the client reads on.
            return users(1) && Send(fd, EntryOf(id, {}, "ulsId=blank,o=uls")) &&
                   Send(fd, EntryOf(id, {{"ulsStatus", "s=b"}}, "ulsId=busy,o=uls")) &&
                   Send(fd, Entry(id, "After Blank", "after@hostile.example")) &&
                   Send(fd, Done(id, 0, paged));
        case Answer::EmptyPagedControl:
            // Built here because Done can only add a control that has a value.
            return users(m_entries) &&
                   Send(fd, Message(id, Tlv(0x65, Integer(0x0A, 0) + Tlv(0x04, "") + Tlv(0x04, "")),
                                    PagedControlWithoutValue()));
        case Answer::HugeRootDse:
            return users(m_entries) && Send(fd, Done(id, 0, paged));
        case Answer::RefusePaging:
            // Code 12 leaves the connection open, so a client may search again without the control
            // and get its users; the counters then stand at two searches, one of them paged.
            if (paged) return Send(fd, Done(id, 12, false));
            return users(m_entries) && Send(fd, Done(id, 0, false));
    }
    return false;
}

long PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The kernel gives the figure in kB; stol skips the blanks before it and stops at the
        // unit, so 2048 kB gives 2,097,152. The peak does not fall when memory is freed, so
        // compare values taken before and after. A missing line gives 0.
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) * 1024;
    }
    return 0;
}

}  // namespace testing_support
