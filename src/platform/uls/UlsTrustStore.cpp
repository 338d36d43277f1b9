#include "platform/uls/UlsTrustStore.h"

#include <gnutls/gnutls.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace platform::uls {
namespace {

constexpr off_t kLargest = 16 * 1024 * 1024;

// What tells one version of a CA file from the next.
using Version = std::tuple<dev_t, ino_t, off_t, std::int64_t, long>;

struct Loaded {
    Version version;
    UlsTrustStore::Credentials credentials;
};

}  // namespace

UlsTrustStore::Credentials UlsTrustStore::For(const std::string& caFile, std::string& problem) {
    Version version{};
    if (!caFile.empty()) {
        struct stat info {};
        if (stat(caFile.c_str(), &info) != 0) {
            problem = "cannot read the CA file " + caFile + ": " + std::strerror(errno);
            return nullptr;
        }
        // GnuTLS reads the whole file, which must not be a FIFO or a device to wait on.
        if (!S_ISREG(info.st_mode) || info.st_size > kLargest) {
            problem = "the CA file " + caFile + " is not a regular file of certificates";
            return nullptr;
        }
        version = {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                   info.st_mtim.tv_nsec};
    }
    static std::mutex mutex;
    static std::map<std::string, Loaded> loaded;
    std::lock_guard lock(mutex);
    const auto found = loaded.find(caFile);
    if (found != loaded.end() && found->second.version == version) return found->second.credentials;

    gnutls_certificate_credentials_t raw = nullptr;
    if (const int rc = gnutls_certificate_allocate_credentials(&raw); rc != GNUTLS_E_SUCCESS) {
        problem = std::string("cannot set up TLS: ") + gnutls_strerror(rc);
        return nullptr;
    }
    Credentials credentials(raw, gnutls_certificate_free_credentials);
    // A server whose certificate only the CA file vouches for still connects when the system's
    // store is empty or missing.
    gnutls_certificate_set_x509_system_trust(raw);
    if (!caFile.empty()) {
        const int count =
            gnutls_certificate_set_x509_trust_file(raw, caFile.c_str(), GNUTLS_X509_FMT_PEM);
        if (count <= 0) {
            problem = "cannot read the CA file " + caFile + ": " +
                      (count < 0 ? gnutls_strerror(count) : "it holds no certificate");
            return nullptr;
        }
    }
    loaded[caFile] = {version, credentials};
    return credentials;
}

}  // namespace platform::uls
