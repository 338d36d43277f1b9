#include "platform/uls/Uls.h"
#include "platform/uls/UlsReceiver.h"
#include "platform/uls/UlsWorker.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// uls-query [OPTIONS] SERVER PORT TEXT: sends one query as the search page sends it, with the
// server's settings of Uls.ini unless the options say otherwise, and prints each user found as
// one line of the eight result fields, separated by tabs, once the server has answered the
// query; an answer cut short (a size limit, a referral, a broken connection after some users)
// is printed as far as it came, with a line on stderr saying so.
namespace {

using platform::uls::UlsConnectionSettings;

constexpr const char* kUsage =
    "usage: uls-query [--timeout SECONDS] [--tls never|try|require] [--ca FILE]\n"
    "                 [--ldaps] [--schema uls|inetorgperson] [--base DN]\n"
    "                 [--bind DN --password-file FILE] SERVER PORT TEXT\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool ParseNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

// A value on one line: tabs and line breaks inside it become blanks.
std::string OneLine(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

// Takes the lines and the end where the worker gives them (no event loop, so no Qt to load);
// the main thread waits for the end.
class Receiver : public platform::uls::UlsReceiver {
  public:
    void Found(UlsHandle, std::uint32_t, std::array<std::string, 8> fields) override {
        std::string line = OneLine(fields[0]);
        for (std::size_t i = 1; i < fields.size(); ++i) line += '\t' + OneLine(fields[i]);
        std::lock_guard lock(m_mutex);
        m_lines += line + '\n';
    }
    void Ended(UlsHandle, std::uint32_t, UlsQueryEnd end, int, std::string problem) override {
        std::lock_guard lock(m_mutex);
        m_end = end;
        m_problem = std::move(problem);
        m_ended.notify_all();
    }

    // How the query ended, or nothing when it did not within `limit`; the lines found so far
    // and why it failed.
    std::optional<UlsQueryEnd> Wait(std::chrono::seconds limit, std::string& lines,
                                    std::string& problem) {
        std::unique_lock lock(m_mutex);
        m_ended.wait_for(lock, limit, [this] { return m_end.has_value(); });
        lines = m_lines;
        problem = m_problem;
        return m_end;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::string m_lines;
    std::optional<UlsQueryEnd> m_end;
    std::string m_problem;
};

// What the process answers once the query ended (or did not): its output and exit status.
int Report(std::optional<UlsQueryEnd> end, const std::string& lines, const std::string& problem,
           long timeout) {
    if (!end) {
        std::fprintf(stderr, "uls-query: no answer within %ld s\n", timeout);
        return 1;
    }
    if (!IsAnswered(*end)) {
        if (!problem.empty())
            std::fprintf(stderr, "uls-query: %s\n", OneLine(problem).c_str());
        else
            std::fprintf(stderr, "uls-query: the server could not be reached or failed\n");
        return 1;
    }
    std::fputs(lines.c_str(), stdout);
    if (IsIncomplete(*end))
        std::fprintf(stderr, "uls-query: the answer is incomplete: %s\n", IncompleteReason(*end));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    long timeout = 10;
    const char* positional[3] = {};
    int count = 0;
    // The settings the options give; the rest come from Uls.ini.
    std::optional<UlsConnectionSettings::Tls> tls;
    std::optional<UlsConnectionSettings::Schema> schema;
    std::optional<std::string> caFile, baseDn, bindDn, passwordFile;
    bool ldaps = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        if (arg == "--timeout") {
            if (!hasValue || !ParseNumber(argv[i + 1], 1, 3600, timeout)) return Usage();
            ++i;
        } else if (arg == "--tls") {
            UlsConnectionSettings::Tls word;
            if (!hasValue || !UlsConnectionSettings::ParseTls(value, word)) return Usage();
            tls = word;
            ++i;
        } else if (arg == "--schema") {
            UlsConnectionSettings::Schema word;
            if (!hasValue || !UlsConnectionSettings::ParseSchema(value, word)) return Usage();
            schema = word;
            ++i;
        } else if (arg == "--ldaps") {
            ldaps = true;
        } else if (arg == "--ca" || arg == "--base" || arg == "--bind" ||
                   arg == "--password-file") {
            if (!hasValue || value.empty()) return Usage();
            auto& target = arg == "--ca"     ? caFile
                           : arg == "--base" ? baseDn
                           : arg == "--bind" ? bindDn
                                             : passwordFile;
            target = value;
            ++i;
        } else if (count < 3) {
            positional[count++] = argv[i];
        } else {
            return Usage();
        }
    }
    long port = 0;
    if (count != 3 || !ParseNumber(positional[1], 1, 65535, port)) return Usage();
    if (bindDn.has_value() != passwordFile.has_value()) return Usage();
    if (ldaps && tls == UlsConnectionSettings::Tls::Never) return Usage();

    // The client never binds with a SASL mechanism: Cyrus SASL, which libldap starts on its
    // first use, is given no folder to load its mechanisms from, which would otherwise take
    // longer than the query itself.
    setenv("SASL_PATH", "", 1);
    UlsConnectionSettings settings =
        UlsConnectionSettings::Read(positional[0], static_cast<int>(port));
    if (tls) settings.tls = *tls;
    if (schema) settings.schema = *schema;
    if (caFile) settings.caFile = *caFile;
    if (baseDn) settings.baseDn = *baseDn;
    if (bindDn) settings.bindDn = *bindDn;
    if (passwordFile) settings.passwordFile = *passwordFile;
    settings.ldaps = ldaps || (port == 636 && settings.tls != UlsConnectionSettings::Tls::Never);
    Receiver receiver;
    const UlsHandle handle =
        UlsOpenWithSettings(positional[0], static_cast<std::int32_t>(port), settings);
    platform::uls::UlsWorker::Instance().SetWindow(handle, &receiver);
    UlsNameQuery(handle, positional[2]);
    std::string lines;
    std::string problem;
    const std::optional<UlsQueryEnd> end =
        receiver.Wait(std::chrono::seconds(timeout), lines, problem);
    const int status = Report(end, lines, problem, timeout);
    // Closed before the receiver goes: the worker gives it nothing after this.
    UlsClose(handle);
    // Nobody reuses the connection; the worker ends by itself soon after, the process after it.
    platform::uls::UlsWorker::Instance().CloseIdleConnections();
    platform::uls::UlsWorker::Instance().WaitUntilStopped(std::chrono::seconds(1));
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
        std::fprintf(stderr, "uls-query: cannot write the output\n");
        return 1;
    }
    return status;
}
