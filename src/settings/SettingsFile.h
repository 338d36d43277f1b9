#pragma once

#include <cstdint>
#include <string>

// The settings section of "Uls.ini" in the configuration folder. Stateless: every operation
// reads or writes one key in the file at once, so what one part writes is what the next read
// anywhere returns. A failed write is not reported.
class SettingsFile {
  public:
    SettingsFile() = delete;

    // Text keys: the caller's text is replaced only when the key holds at least one character;
    // at most 511 characters arrive.
    static void ReadDefaultServer(std::string& server);
    static void WriteDefaultServer(const std::string& server);
    static void ReadMiraboldWebPage(std::string& address);
    static void WriteMiraboldWebPage(const std::string& address);
    static void ReadFour11WebPage(std::string& address);
    static void WriteFour11WebPage(const std::string& address);

    // 0 when absent or empty.
    static std::int32_t ReadDefaultPort();
    static void WriteDefaultPort(std::int32_t port);

    // Only the first 4 characters of these values are read; absent or empty gives 200, 200, 0.
    static std::int32_t ReadXPosition();
    static void WriteXPosition(std::int32_t x);
    static std::int32_t ReadYPosition();
    static void WriteYPosition(std::int32_t y);
    static std::int32_t ReadActivePage();
    static void WriteActivePage(std::int32_t page);
};
