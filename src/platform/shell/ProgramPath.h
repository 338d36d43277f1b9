#pragma once

#include <string>

namespace platform::shell {

// The file that starting `program` runs: a name with a slash as it stands, a plain name looked
// up in the folders of $PATH (empty and relative entries skipped, so nothing is started from
// the current folder by chance). Empty when it is no executable file.
std::string FindProgram(const std::string& program);

}  // namespace platform::shell
