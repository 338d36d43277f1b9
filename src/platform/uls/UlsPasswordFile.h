#pragma once

#include <string>

namespace platform::uls {

// The password of a directory bind, kept in a file only its owner can read, as SSH keeps keys.
class UlsPasswordFile {
  public:
    // Reads the first line of `path` into `password`. Refuses, saying why and naming the file in
    // `problem`, a file that is not a regular file, is owned by another user or can be read or
    // written by group or others, or is larger than a password.
    static bool Read(const std::string& path, std::string& password, std::string& problem);
};

}  // namespace platform::uls
