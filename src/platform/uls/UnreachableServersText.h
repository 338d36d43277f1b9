#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::uls {

// "No directory server could be reached: NAME (WHY), ...." for servers (name, why the
// connection failed; the reason may be empty) in the order given: the first five, then how
// many more. Both texts come from outside (uls.dat, the server's own words), so they are
// isolated against bidi controls.
std::string UnreachableServersText(const std::vector<std::pair<std::string, std::string>>& servers);

}  // namespace platform::uls
