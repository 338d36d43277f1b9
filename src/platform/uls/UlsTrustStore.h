#pragma once

#include <memory>
#include <string>

struct gnutls_certificate_credentials_st;

namespace platform::uls {

// The certificates a TLS connection trusts: the system's store plus an optional CA file.
// Reading the system's store takes tens of milliseconds, which would hold the worker's other
// connections at every handshake, so each set is read once and shared by the connections that
// name the same file, until that file changes.
class UlsTrustStore {
  public:
    using Credentials = std::shared_ptr<gnutls_certificate_credentials_st>;

    // The credentials for `caFile` (empty: the system's store alone); null, with `problem`
    // saying why, when the file cannot be read or holds no certificate.
    static Credentials For(const std::string& caFile, std::string& problem);
};

}  // namespace platform::uls
