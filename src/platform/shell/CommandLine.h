#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Command lines as desktop entries write them, for starting programs without a shell.
namespace platform::shell {

// Splits a command line into words by the Desktop Entry quoting rules: blanks separate words;
// a part in double quotes belongs to its word whole, and within it \" \` \$ \\ stand for the
// second character. Outside quotes every other character is taken as it stands. Nothing when a
// quote is left open.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line);

// The words as one line that SplitCommandLine splits back into them: a word is quoted only when
// it is empty or holds a blank or a double quote.
std::string JoinCommandLine(const std::vector<std::string>& words);

// The command that a desktop entry's Exec value (string escapes resolved) gives for opening a
// file or URL: %u, %U, %f and %F become %1, %% a percent sign, and the other field codes are
// dropped. Nothing when the value has no program or leaves a quote open.
std::optional<std::string> CommandFromExec(std::string_view exec);

}  // namespace platform::shell
