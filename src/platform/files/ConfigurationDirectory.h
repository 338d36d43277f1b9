#pragma once

#include <filesystem>

namespace platform {

// The folder that plays the part of the system's Windows directory: settings files named
// without a directory, and the registry, live here. It is $VELMORA_CONFIG_DIR when that is set
// and not empty, otherwise $XDG_CONFIG_HOME/velmora, otherwise ~/.config/velmora. The folder is
// not created here; writers create it on their first write.
std::filesystem::path ConfigurationDirectory();

// Resolves a file name as the profile functions do: a name without a directory part lives in
// ConfigurationDirectory(); any other path is used as it stands.
std::filesystem::path ResolveConfigurationFile(const std::filesystem::path& name);

}  // namespace platform
