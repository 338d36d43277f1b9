#include "platform/registry/RegistryError.h"
#include "platform/registry/RegistryTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// A registry file: what parses is written, parsed again and compared; the written form is a
// fixed point, and the keys found by their listing are found by their paths.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::RegistryTree;
    RegistryTree tree;
    try {
        tree = RegistryTree::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const platform::RegistryError&) {
        return 0;
    }
    const std::string written = tree.Serialize();
    RegistryTree again;
    try {
        again = RegistryTree::Parse(written);
    } catch (const platform::RegistryError&) {
        std::abort();  // the writer wrote what the reader refuses
    }
    if (!(again == tree) || again.Serialize() != written) std::abort();
    // Every key written is found by its path, and so is every subkey it lists.
    for (std::size_t at = 0; at < written.size();) {
        std::size_t end = written.find('\n', at);
        if (end == std::string::npos) end = written.size();
        const std::string_view line = std::string_view(written).substr(at, end - at);
        at = end + 1;
        if (line.size() < 2 || line.front() != '[') continue;
        const std::string path(line.substr(1, line.size() - 2));
        if (!again.KeyExists(path)) std::abort();
        for (const std::string& name : again.SubKeys(path)) {
            if (!again.KeyExists(path + "\\" + name)) std::abort();
        }
    }
    return 0;
}
