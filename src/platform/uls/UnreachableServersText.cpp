/*
 * Builds the one-sentence message that tells the user which directory servers failed and why.
 */
#include "platform/uls/UnreachableServersText.h"

#include "platform/text/BidiIsolate.h"

namespace platform::uls {

std::string UnreachableServersText(
    const std::vector<std::pair<std::string, std::string>>& servers) {
    constexpr std::size_t kNamed = 5;
    std::string text = "No directory server could be reached: ";
    for (std::size_t i = 0; i < servers.size() && i < kNamed; ++i) {
        const auto& [name, why] = servers[i];
        if (i > 0) text += ", ";
        text += text::IsolateBidi(name);
        if (!why.empty()) text += " (" + text::IsolateBidi(why) + ")";
    }
    // With 7 servers the loop names 5 and this adds " and 2 more"; with exactly 5 it adds nothing.
    if (servers.size() > kNamed) {
        text += " and " + std::to_string(servers.size() - kNamed) + " more";
    }
    return text + ".";
}

}  // namespace platform::uls
