/*
 * Resolves a program name to an executable file by testing candidates on disk. FindProgram builds
 * the candidates, and the first one IsExecutableFile accepts wins, so the order of the folders in
 * $PATH decides.
 */
#include "platform/shell/ProgramPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::shell {
namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // Folders usually carry the execute bit too, so access alone would accept them.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindProgram(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos)
        return IsExecutableFile(program) ? program : std::string();
    const char* variable = std::getenv("PATH");
    // The fallback is for an unset PATH only; one set to an empty string finds no plain name.
    const std::string path = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto colon = path.find(':', start);
        const std::string folder =
            path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + program;
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

}  // namespace platform::shell
