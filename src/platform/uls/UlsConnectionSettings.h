#pragma once

#include <filesystem>
#include <string>

namespace platform::uls {

// Everything that decides how a connection to a directory is made: the server, encryption, the
// certificates trusted, the attribute mapping, where the users are and whom to bind as. Two
// handles whose settings are equal may share a connection, so every field that changes the
// connection belongs here and in the comparison. Uls.ini's section [Mirabold_Server] holds the
// defaults for every server and a section [Uls HOST:PORT] overrides them for one.
struct UlsConnectionSettings {
    enum class Tls {
        Never,    // plain text only
        Try,      // StartTLS when the server offers it; a refused certificate still fails
        Require,  // no plain text: a server without TLS fails
    };
    enum class Schema {
        Uls,            // our own ulsUser entries
        InetOrgPerson,  // a corporate directory's inetOrgPerson entries
    };

    std::string server;
    int port = 0;
    Tls tls = Tls::Try;
    bool ldaps = false;  // TLS from the first byte instead of StartTLS (port 636)
    std::string caFile;  // PEM certificates trusted besides the system's; empty: none
    Schema schema = Schema::Uls;
    std::string baseDn;  // empty: the server's first naming context
    std::string bindDn;  // empty: anonymous
    std::string passwordFile;
    // Why these settings cannot be used (a value Uls.ini misspells); empty when they can.
    std::string problem;

    bool operator==(const UlsConnectionSettings&) const = default;

    // The settings of `server` on `port` from the settings file (Uls.ini in the configuration
    // folder). Relative file names are taken from the configuration folder, as Uls.ini is.
    static UlsConnectionSettings Read(const std::string& server, int port,
                                      const std::filesystem::path& file = "Uls.ini");

    // The words of the settings and the options that take them; false for any other word.
    static bool ParseTls(const std::string& word, Tls& tls);
    static bool ParseSchema(const std::string& word, Schema& schema);
};

}  // namespace platform::uls
