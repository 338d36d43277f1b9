/*
 * Reads the settings of one server from a single copy of the profile file, looking up each key in
 * the server's section and then in the defaults. A misspelled word does not stop the reading: the
 * field keeps its default and the reason goes into `problem`, which whoever uses the settings must
 * look at first.
 */
#include "platform/uls/UlsConnectionSettings.h"

#include "platform/files/ConfigurationDirectory.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/text/Utf8.h"

#include <array>
#include <optional>

namespace platform::uls {
namespace {

constexpr const char* kDefaults = "Mirabold_Server";
constexpr std::size_t kValueBuffer = 4096;
constexpr int kLdapsPort = 636;

// The value of `key` in the server's own section, else in the defaults; nothing when neither
// holds a value.
std::optional<std::string> Value(const std::string& section, const char* key,
                                 const std::optional<std::string>& file) {
    std::string value;
    // The order decides: the server's own section comes first, and a lookup that answers 0 there
    // goes on to the defaults.
    for (const std::string& name : {section, std::string(kDefaults)}) {
        if (FindPrivateProfileString(file, name, key, "", value, kValueBuffer) != 0) return value;
    }
    return std::nullopt;
}

std::string InConfigurationFolder(const std::string& path) {
    // An empty path stays empty, since joining it would yield the folder itself and "no file"
    // could no longer be told.
    if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
    return (ConfigurationDirectory() / path).string();
}

}  // namespace

bool UlsConnectionSettings::ParseTls(const std::string& word, Tls& tls) {
    static constexpr std::array<std::pair<const char*, Tls>, 3> kWords = {
        {{"never", Tls::Never}, {"try", Tls::Try}, {"require", Tls::Require}}};
    for (const auto& [name, value] : kWords) {
        if (text::EqualsIgnoreCase(word, name)) {
            tls = value;
            return true;
        }
    }
    // An unknown word leaves `tls` as it was, so Read() keeps the default.
    return false;
}

bool UlsConnectionSettings::ParseSchema(const std::string& word, Schema& schema) {
    if (text::EqualsIgnoreCase(word, "uls")) {
        schema = Schema::Uls;
    } else if (text::EqualsIgnoreCase(word, "inetorgperson")) {
        schema = Schema::InetOrgPerson;
    } else {
        return false;
    }
    return true;
}

UlsConnectionSettings UlsConnectionSettings::Read(const std::string& server, int port,
                                                  const std::filesystem::path& path) {
    // One read of the file for all the keys.
    const std::optional<std::string> file = ReadPrivateProfile(path);
    // The port is part of the name: "Uls host:389" and "Uls host:636" are separate sections.
    const std::string section = "Uls " + server + ":" + std::to_string(port);
    UlsConnectionSettings settings;
    settings.server = server;
    settings.port = port;
    if (const auto tls = Value(section, "ULS_TLS", file); tls && !ParseTls(*tls, settings.tls)) {
        settings.problem = "Uls.ini: ULS_TLS must be never, try or require, not \"" + *tls + "\"";
    }
    if (const auto schema = Value(section, "ULS_SCHEMA", file);
        schema && !ParseSchema(*schema, settings.schema)) {
        settings.problem =
            "Uls.ini: ULS_SCHEMA must be uls or inetorgperson, not \"" + *schema + "\"";
    }
    // Needs the parsed TLS word, so it comes after it: port 636 means LDAPS under try and require,
    // but plain text under never.
    settings.ldaps = port == kLdapsPort && settings.tls != Tls::Never;
    settings.caFile = InConfigurationFolder(Value(section, "ULS_CA_FILE", file).value_or(""));
    settings.baseDn = Value(section, "ULS_BASE_DN", file).value_or("");
    settings.bindDn = Value(section, "ULS_BIND_DN", file).value_or("");
    settings.passwordFile =
        InConfigurationFolder(Value(section, "ULS_PASSWORD_FILE", file).value_or(""));
    // An earlier problem is kept rather than replaced by this one.
    if (settings.problem.empty() && !settings.bindDn.empty() && settings.passwordFile.empty()) {
        settings.problem = "Uls.ini: ULS_BIND_DN needs ULS_PASSWORD_FILE";
    }
    return settings;
}

}  // namespace platform::uls
