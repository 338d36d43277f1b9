#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Whether a file may be trusted to say what this program loads or runs, as OpenSSH treats its
// configuration: the file, its folder and, through links, its target and the target's folder
// must belong to this user (or to root) and be writable by nobody else.
struct OwnerTrust {
    enum class Verdict {
        Trusted,      // also when the file is missing: there is nothing to trust yet
        Untrusted,    // another user owns or may write it; `problem` says what mends it
        Unreachable,  // it could not be looked at
    };
    Verdict verdict = Verdict::Trusted;
    // What is wrong, naming the path, in a sentence without a program's prefix.
    std::string problem;

    explicit operator bool() const { return verdict == Verdict::Trusted; }

    static OwnerTrust Of(const std::filesystem::path& file);
};

}  // namespace platform
