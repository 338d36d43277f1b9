#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// uls-ldif COUNT: writes an LDIF of COUNT generated ULS users to standard output, for
// start-directory --ldif and the benchmarks. Every user is searchable by a name of the form
// "First Last NNNNNN" and an e-mail address "first.lastNNNNNN@uls.example"; every 50th is busy.
namespace {

constexpr const char* kFirst[] = {"Ann",   "Bert",   "Carla", "Dmitri", "Elena", "Farid", "Greta",
                                  "Hiro",  "Ingrid", "Jonas", "Kofi",   "Lena",  "Marco", "Nadia",
                                  "Oskar", "Priya",  "Rosa",  "Sven",   "Tanja", "Vera"};
constexpr const char* kLast[] = {"Smith",  "Berg",   "Costa",  "Novak",  "Weber",  "Haddad",
                                 "Lund",   "Tanaka", "Olsen",  "Keller", "Mensah", "Rossi",
                                 "Petrov", "Shah",   "Moreau", "Diaz",   "Larsen", "Koch",
                                 "Horvat", "Demir",  "Kovac"};
constexpr const char* kCity[] = {"Lisbon", "Austin", "Oslo", "Osaka", "Lyon", "Toronto"};

constexpr const char* kUsage =
    "usage: uls-ldif COUNT > users.ldif\n"
    "  writes an LDIF of COUNT generated ULS users to standard output\n";

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Digits only: strtoul would take "-1" as the largest count there is.
    char* end = nullptr;
    errno = 0;
    const unsigned long count = std::strtoul(argv[1], &end, 10);
    if (argv[1][0] < '0' || argv[1][0] > '9' || *end != '\0' || errno != 0) {
        std::fprintf(stderr, "uls-ldif: COUNT must be a number\n%s", kUsage);
        return 2;
    }
    std::printf("dn: o=uls\nobjectClass: organization\no: uls\n\n");
    constexpr std::size_t firstCount = std::size(kFirst);
    constexpr std::size_t lastCount = std::size(kLast);
    for (unsigned long i = 0; i < count; ++i) {
        const std::string first = kFirst[i % firstCount];
        const std::string last = kLast[(i / firstCount) % lastCount];
        std::printf(
            "dn: ulsId=g%07lu,o=uls\nobjectClass: ulsUser\nulsId: g%07lu\n"
            "ulsName: %s %s %06lu\nulsCity: %s\nulsCountry: Example\n"
            "ulsEmail: %s.%s%06lu@uls.example\nulsIpAddress: 10.%lu.%lu.%lu\n"
            "ulsComments: Generated user %lu\nulsStatus: %s\n\n",
            i, i, first.c_str(), last.c_str(), i, kCity[i % std::size(kCity)], Lower(first).c_str(),
            Lower(last).c_str(), i, (i >> 16) & 255, (i >> 8) & 255, i & 255, i,
            i % 50 == 0 ? "s=b" : "s=a");
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "uls-ldif: cannot write the output\n");
        return 1;
    }
    return 0;
}
