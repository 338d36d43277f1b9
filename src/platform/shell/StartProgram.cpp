#include "platform/shell/StartProgram.h"

#include "platform/shell/ProgramPath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::shell {
namespace {

bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = reason;
    return false;
}

// Runs in the forked child: only calls that are safe between fork and exec.
[[noreturn]] void ExecProgram(const char* program, char* const* argv, int report) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        if (null > STDERR_FILENO) close(null);
    }
    // Descriptors the host left inheritable do not reach the program.
    close_range(STDERR_FILENO + 1, ~0u, CLOSE_RANGE_CLOEXEC);
    execv(program, argv);
    const int failure = errno;
    [[maybe_unused]] const auto written = write(report, &failure, sizeof failure);
    _exit(127);
}

}  // namespace

bool StartDetached(const std::vector<std::string>& words, std::string* error) {
    if (words.empty() || words.front().empty()) return Fail(error, "no program");
    const std::string program = FindProgram(words.front());
    if (program.empty()) return Fail(error, words.front() + ": no such program");
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // The exec's failure comes back through the pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return Fail(error, std::strerror(errno));
    const pid_t child = fork();
    if (child < 0) {
        const int failure = errno;
        close(report[0]);
        close(report[1]);
        return Fail(error, std::strerror(failure));
    }
    if (child == 0) {
        // The intermediate child leaves the program to init and ends at once.
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) ExecProgram(program.c_str(), argv.data(), report[1]);
        if (grandchild < 0) {
            const int failure = errno;
            [[maybe_unused]] const auto written = write(report[1], &failure, sizeof failure);
        }
        _exit(0);
    }
    close(report[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got > 0) return Fail(error, program + ": " + std::strerror(failure));
    return true;
}

}  // namespace platform::shell
