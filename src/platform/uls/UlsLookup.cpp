/*
 * Resolves a host without blocking the caller: the constructor settles numeric addresses or starts
 * a background request, Poll collects its outcome once, and both pass a result through TakeResult,
 * which copies the addresses and frees the list.
 */
#include "platform/uls/UlsLookup.h"

#include <cstring>

namespace platform::uls {

UlsLookup::UlsLookup(const std::string& host, int port)
    : m_host(host), m_service(std::to_string(port)) {
    m_hints.ai_socktype = SOCK_STREAM;
    m_hints.ai_family = AF_UNSPEC;
    m_hints.ai_flags = AI_NUMERICSERV;

    addrinfo numeric = m_hints;
    // AI_NUMERICHOST rules out a name service query, so this call cannot wait on the network.
    numeric.ai_flags |= AI_NUMERICHOST;
    addrinfo* result = nullptr;
    if (getaddrinfo(m_host.c_str(), m_service.c_str(), &numeric, &result) == 0) {
        TakeResult(result);
        return;
    }
    // The request points into this object's members, so they must stay in place until the resolver
    // has finished.
    m_request.ar_name = m_host.c_str();
    m_request.ar_service = m_service.c_str();
    m_request.ar_request = &m_hints;
    gaicb* list[] = {&m_request};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) == 0) {
        m_started = true;
    } else {
        m_state = State::Failed;
    }
}

UlsLookup::~UlsLookup() {
    if (m_request.ar_result) freeaddrinfo(m_request.ar_result);
}

void UlsLookup::TakeResult(addrinfo* result) {
    for (const addrinfo* a = result; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage address{};
        std::memcpy(&address, a->ai_addr, a->ai_addrlen);
        m_addresses.push_back(address);
    }
    freeaddrinfo(result);
    m_state = m_addresses.empty() ? State::Failed : State::Done;
}

UlsLookup::State UlsLookup::Poll() {
    if (m_state != State::Pending || !m_started) return m_state;
    const int error = gai_error(&m_request);
    if (error == EAI_INPROGRESS) return m_state;
    m_started = false;
    if (error == 0) {
        addrinfo* result = m_request.ar_result;
        // TakeResult frees the list, and the destructor would free it again if the pointer stayed.
        m_request.ar_result = nullptr;
        TakeResult(result);
    } else {
        m_state = State::Failed;
    }
    return m_state;
}

bool UlsLookup::Cancel() {
    // Polls first, so a lookup that has just finished keeps its result.
    if (!m_started || Poll() != State::Pending) return true;
    const int result = gai_cancel(&m_request);
    if (result == EAI_NOTCANCELED) return false;
    // Also reached when the request finished just before the cancel; it then counts as failed, and
    // the destructor frees its list.
    m_started = false;
    m_state = State::Failed;
    return true;
}

}  // namespace platform::uls
