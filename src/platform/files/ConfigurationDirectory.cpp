/*
 * Finds the settings folder from the environment, with the home directory as the last resort, and
 * places bare file names in it. The environment is read anew on each call.
 */
#include "platform/files/ConfigurationDirectory.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

namespace platform {
namespace {

std::filesystem::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::filesystem::path(value)
                                              : std::filesystem::path();
}

std::filesystem::path HomeDirectory() {
    if (auto home = FromEnvironment("HOME"); !home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return std::filesystem::current_path();
}

}  // namespace

std::filesystem::path ConfigurationDirectory() {
    if (auto overridden = FromEnvironment("VELMORA_CONFIG_DIR"); !overridden.empty())
        return overridden;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks, not resolved against
    // the working directory.
    if (auto xdg = FromEnvironment("XDG_CONFIG_HOME"); !xdg.empty() && xdg.is_absolute()) {
        return xdg / "velmora";
    }
    return HomeDirectory() / ".config" / "velmora";
}

std::filesystem::path ResolveConfigurationFile(const std::filesystem::path& name) {
    // app.ini goes into the configuration folder, while ./app.ini has a parent part and stays as
    // given.
    return name.has_parent_path() ? name : ConfigurationDirectory() / name;
}

}  // namespace platform
