/*
 * Keeps each setting as text under its own key in one section of an ini file. Text settings are
 * passed on as they are, while numbers are written with std::to_string and read back through
 * ToInteger. Both readers take a character count of 0 to mean an absent or empty key, and then
 * leave the caller's text alone or answer the fallback.
 */
#include "settings/SettingsFile.h"

#include "platform/profile/PrivateProfile.h"

#include <climits>
#include <string_view>

namespace {

constexpr const char* kFile = "Uls.ini";
constexpr const char* kSection = "Mirabold_Server";
constexpr std::size_t kTextBuffer = 512;
// Four characters and the terminating null: a stored -1200 arrives as -120.
constexpr std::size_t kPositionBuffer = 5;

// atoi's reading (blanks, sign, digits up to the first other character), but a value beyond the
// 32-bit range is clamped to it instead of being undefined.
std::int32_t ToInteger(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    // One sign at most is taken: -12x reads as -12, but --5 stops at the second sign and gives 0.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Stopping here keeps value from overflowing on a long run of digits. INT_MAX + 1 is let
        // through because it is the magnitude of INT_MIN: -2147483648 is read exactly, while
        // 2147483648 is clamped to 2147483647 below.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(value);
}

void ReadText(const char* key, std::string& text) {
    std::string value;
    if (platform::GetPrivateProfileString(kSection, key, "", value, kTextBuffer, kFile) != 0) {
        text = value;
    }
}

void WriteText(const char* key, const std::string& text) {
    platform::WritePrivateProfileString(kSection, key, text, kFile);
}

// An absent or empty key gives the fallback.
std::int32_t ReadNumber(const char* key, std::int32_t fallback, std::size_t buffer) {
    std::string value;
    if (platform::GetPrivateProfileString(kSection, key, "", value, buffer, kFile) == 0) {
        return fallback;
    }
    // Text that holds no number gives 0 here, not the fallback: an X_Position of abc reads as 0,
    // not 200.
    return ToInteger(value);
}

void WriteNumber(const char* key, std::int32_t number) {
    platform::WritePrivateProfileString(kSection, key, std::to_string(number), kFile);
}

}  // namespace

// A key's name is spelled in its reader and again in its writer; the two must match, or a saved
// value is not found again.
void SettingsFile::ReadDefaultServer(std::string& server) { ReadText("DEFAULT_SERVER", server); }
void SettingsFile::WriteDefaultServer(const std::string& server) {
    WriteText("DEFAULT_SERVER", server);
}
void SettingsFile::ReadMiraboldWebPage(std::string& address) {
    ReadText("Mirabold_Web_Page", address);
}
void SettingsFile::WriteMiraboldWebPage(const std::string& address) {
    WriteText("Mirabold_Web_Page", address);
}
void SettingsFile::ReadFour11WebPage(std::string& address) { ReadText("Four11_Web_Page", address); }
void SettingsFile::WriteFour11WebPage(const std::string& address) {
    WriteText("Four11_Web_Page", address);
}

// The larger buffer lets a five-digit port through whole; with kPositionBuffer, 65535 would arrive
// as 6553.
std::int32_t SettingsFile::ReadDefaultPort() { return ReadNumber("DEFAULT_PORT", 0, kTextBuffer); }
void SettingsFile::WriteDefaultPort(std::int32_t port) { WriteNumber("DEFAULT_PORT", port); }

std::int32_t SettingsFile::ReadXPosition() {
    return ReadNumber("X_Position", 200, kPositionBuffer);
}
void SettingsFile::WriteXPosition(std::int32_t x) { WriteNumber("X_Position", x); }
std::int32_t SettingsFile::ReadYPosition() {
    return ReadNumber("Y_Position", 200, kPositionBuffer);
}
void SettingsFile::WriteYPosition(std::int32_t y) { WriteNumber("Y_Position", y); }
std::int32_t SettingsFile::ReadActivePage() {
    return ReadNumber("Active_Page", 0, kPositionBuffer);
}
void SettingsFile::WriteActivePage(std::int32_t page) { WriteNumber("Active_Page", page); }
