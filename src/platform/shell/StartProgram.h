#pragma once

#include <string>
#include <vector>

namespace platform::shell {

// Starts a program with its arguments directly, never through a shell: words[0] is the program
// (found as FindProgram finds it), the other words its arguments, each handed over as it
// stands. The program runs detached, in a session of its own, with standard input and output
// on /dev/null; it is no child of this process, so no zombie is left when it ends. True once the
// program has been started; false, with the reason in `error` when given, when it could not be.
bool StartDetached(const std::vector<std::string>& words, std::string* error = nullptr);

}  // namespace platform::shell
