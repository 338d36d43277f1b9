#pragma once

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryTree.h"
#include "platform/shell/DesktopAssociation.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::shell {

// The registry's classes root as programs read file-type associations from it. Keys of our own
// registry come first, so a user or a test can set a command exactly; the file type ".htm" and
// the class it names are otherwise answered from the desktop's association for text/html (then
// x-scheme-handler/http): ".htm" names the entry's desktop file ID as its class, whose
// shell\open\command is the entry's Exec line with %1 for the file.
class ClassesRoot {
  public:
    // This user's registry; throws RegistryError when it cannot be read.
    ClassesRoot();
    explicit ClassesRoot(const Registry& registry);

    bool KeyExists(std::string_view key) const;
    // The key's default value: empty for a key without one, nothing for a missing key or a
    // default value that is no text.
    std::optional<std::string> DefaultValue(std::string_view key) const;

  private:
    // The desktop's answer for a key, looked up once and only when the registry has no key.
    std::optional<std::string> DesktopValue(std::string_view key) const;

    RegistryTree m_tree;
    mutable std::optional<std::optional<DesktopApplication>> m_desktop;
};

}  // namespace platform::shell
