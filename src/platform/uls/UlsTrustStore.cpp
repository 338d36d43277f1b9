#include "platform/uls/UlsTrustStore.h"

#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace platform::uls {
namespace {

constexpr std::size_t kLargest = 16 * 1024 * 1024;

// What tells one version of a CA file from the next.
using Version = std::tuple<dev_t, ino_t, off_t, std::int64_t, long>;

struct Loaded {
    Version version;
    UlsTrustStore::Credentials credentials;
};

}  // namespace

UlsTrustStore::Credentials UlsTrustStore::For(const std::string& caFile, std::string& problem) {
    Version version{};
    std::optional<RegularFile> file;
    if (!caFile.empty()) {
        // Opened once, never blocking (GnuTLS would wait on a FIFO or a device), and read from
        // that descriptor: what is checked is what is trusted.
        file = RegularFile::Open(caFile, O_RDONLY);
        if (file->Fault() == ReadFault::NotRegular) {
            problem = "the CA file " + caFile + " is not a regular file of certificates";
            return nullptr;
        }
        struct stat info {};
        if (!*file || fstat(file->Descriptor(), &info) != 0) {
            problem = "cannot read the CA file " + caFile + ": " +
                      std::strerror(*file ? errno : file->Error());
            return nullptr;
        }
        // The file says which servers are believed: nobody but its owner (or root) may change it.
        if ((info.st_uid != geteuid() && info.st_uid != 0) ||
            (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            problem = "the CA file " + caFile +
                      " may be changed by other users; it must be writable by its owner alone "
                      "(chmod go-w " +
                      caFile + ")";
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

    // Read only for a version not loaded before.
    FileContents certificates;
    if (file) {
        certificates = ReadRegularFile(*file, kLargest);
        if (certificates.fault == ReadFault::TooLarge) {
            problem = "the CA file " + caFile + " is not a regular file of certificates";
            return nullptr;
        }
        if (!certificates) {
            problem =
                "cannot read the CA file " + caFile + ": " + std::strerror(certificates.error);
            return nullptr;
        }
    }
    gnutls_certificate_credentials_t raw = nullptr;
    if (const int rc = gnutls_certificate_allocate_credentials(&raw); rc != GNUTLS_E_SUCCESS) {
        problem = std::string("cannot set up TLS: ") + gnutls_strerror(rc);
        return nullptr;
    }
    Credentials credentials(raw, gnutls_certificate_free_credentials);
    // A server whose certificate only the CA file vouches for still connects when the system's
    // store is empty or missing.
    gnutls_certificate_set_x509_system_trust(raw);
    if (file) {
        gnutls_datum_t pem{reinterpret_cast<unsigned char*>(certificates.bytes.data()),
                           static_cast<unsigned>(certificates.bytes.size())};
        const int count = gnutls_certificate_set_x509_trust_mem(raw, &pem, GNUTLS_X509_FMT_PEM);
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
