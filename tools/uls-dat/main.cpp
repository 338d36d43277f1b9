/*
 * Turns each argument into one fixed-size binary record and collects them all in a string before
 * anything reaches standard output. A single bad argument therefore ends the run with the usage
 * text on standard error and no partial file.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// uls-dat HOST:PORT...: writes a "uls.dat" naming those servers, in that order, to standard
// output. An empty HOST stands for the default server; "[::1]:389" names an IPv6 address.
namespace {

// Bytes 0 to 255 hold the host, 256 and 257 the port, and the remaining six stay zero.
constexpr std::size_t kRecordSize = 264;

constexpr const char* kUsage =
    "usage: uls-dat HOST:PORT... > uls.dat\n"
    "  writes a uls.dat naming the servers, in that order, to standard output; an empty HOST\n"
    "  stands for the default server, [ADDRESS]:PORT names an IPv6 address\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Appends to the output only once host and port have both passed, so a refused argument leaves it
// unchanged.
bool Record(std::string_view arg, std::string& out) {
    // The last colon splits off the port, which leaves the colons of an IPv6 address in the host.
    const std::size_t colon = arg.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view host = arg.substr(0, colon);
    const std::string port(arg.substr(colon + 1));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // Digits only: strtoul negates what follows a "-", so "-0" and worse would pass.
    char* end = nullptr;
    const unsigned long number = std::strtoul(port.c_str(), &end, 10);
    // A host of at most 255 bytes keeps a zero byte at its end. A port too large for strtoul
    // returns the largest unsigned long and fails the range test.
    if (port.empty() || port.front() < '0' || port.front() > '9' || *end != '\0' ||
        number > 65535 || host.size() > 255 || host.find('\0') != std::string_view::npos) {
        return false;
    }
    std::string record(kRecordSize, '\0');
    host.copy(record.data(), host.size());
    // The port goes low byte first: 389 is 0x0185, stored as 85 01.
    record[256] = static_cast<char>(number & 0xFF);
    record[257] = static_cast<char>(number >> 8);
    out += record;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2) return Usage();
    std::string bytes;
    for (int i = 1; i < argc; ++i) {
        if (!Record(argv[i], bytes)) {
            std::fprintf(stderr, "uls-dat: %s is not HOST:PORT (a port from 0 to 65535)\n",
                         argv[i]);
            return Usage();
        }
    }
    // Output is buffered, so a full disk may show only at the flush.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "uls-dat: cannot write the output\n");
        return 1;
    }
    return 0;
}
