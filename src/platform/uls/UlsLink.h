#pragma once

#include "platform/uls/UlsConnectionSettings.h"

#include <cstdint>
#include <string>
#include <utility>

struct ldap;

namespace platform::uls {

// One open connection to a directory: the socket, libldap's handle on it and where the last
// keyword search on it left off. A link passes from a handle's session to the worker's idle
// connections and on to the next handle to the same server.
class UlsLink {
  public:
    // Takes over a connected socket; `ld` is libldap's handle on it.
    UlsLink(UlsConnectionSettings settings, int fd, ldap* ld);
    ~UlsLink();  // closes the connection
    UlsLink(const UlsLink&) = delete;
    UlsLink& operator=(const UlsLink&) = delete;

    const UlsConnectionSettings& Settings() const { return m_settings; }
    int Descriptor() const { return m_fd; }
    ldap* Ld() const { return m_ld; }

    // False once the server closed the connection (anything readable on an idle one).
    bool IsAlive() const;

    // The continuation of the last keyword search: the next batch of `filter` costs one page.
    bool Continues(const std::string& filter, std::uint64_t batch) const;
    // A kept search that reached its end: its next batch is empty.
    bool Exhausted() const { return !m_filter.empty() && m_cookie.empty(); }
    const std::string& Cookie() const { return m_cookie; }
    void KeepContinuation(const std::string& filter, std::uint64_t nextBatch, std::string cookie);
    void ForgetContinuation();

    // Where the users are searched: the settings' base, or the server's naming context.
    const std::string& BaseDn() const { return m_baseDn; }
    void SetBaseDn(std::string baseDn) { m_baseDn = std::move(baseDn); }

    // The server's root DSE says that every user carries their characters.
    bool CharactersKept() const { return m_charactersKept; }
    void SetCharactersKept(bool kept) { m_charactersKept = kept; }

    // The server refused the paged-results control: it is searched plainly from now on.
    bool PagingRefused() const { return m_pagingRefused; }
    void RefusePaging() { m_pagingRefused = true; }

  private:
    UlsConnectionSettings m_settings;
    int m_fd;
    ldap* m_ld;
    std::string m_baseDn;
    std::string m_filter;
    std::uint64_t m_nextBatch = 0;
    std::string m_cookie;
    bool m_pagingRefused = false;
    bool m_charactersKept = false;
};

}  // namespace platform::uls
