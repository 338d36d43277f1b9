#include "platform/registry/RegistryError.h"
#include "platform/registry/RegistryTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A registry file: what parses is written, parsed again and compared; the written form is a
// fixed point, and the keys found by their listing are found by their paths. What a salvage
// keeps of any text is written in a form that parses, and of a whole text it keeps all.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::RegistryTree;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> passedOver;
    std::optional<RegistryTree> salvaged;
    try {
        salvaged = RegistryTree::Salvage(text, passedOver);
        if (!(RegistryTree::Parse(salvaged->Serialize()) == *salvaged)) std::abort();
    } catch (const platform::RegistryError&) {
    }
    RegistryTree tree;
    try {
        tree = RegistryTree::Parse(text);
    } catch (const platform::RegistryError&) {
        return 0;
    }
    if (!salvaged || !(*salvaged == tree) || !passedOver.empty()) std::abort();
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
