#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// uls-ldif COUNT: writes an LDIF of COUNT generated ULS users to standard output, for
// start-directory --ldif and the benchmarks. Every user is searchable by a name of the form
// "First Last NNNNNN" and an e-mail address "first.lastNNNNNN@uls.example", and carries the
// characters of both (ulsCharacters), so the LDIF may be served with --characters-kept; every
// 50th is busy.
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

// The ulsCharacters lines of a user: each character of the (ASCII) texts but blanks, in lower
// case, once.
std::string CharacterLines(const std::string& name, const std::string& email) {
    bool seen[128] = {};
    for (const std::string& text : {Lower(name), email}) {
        for (const char c : text) {
            if (c != ' ') seen[static_cast<unsigned char>(c) & 127] = true;
        }
    }
    std::string lines;
    for (int c = 0; c < 128; ++c) {
        if (!seen[c]) continue;
        lines += "ulsCharacters: ";
        lines += static_cast<char>(c);
        lines += '\n';
    }
    return lines;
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
        char number[24];  // room for any unsigned long
        std::snprintf(number, sizeof number, "%06lu", i);
        const std::string name = first + " " + last + " " + number;
        const std::string email = Lower(first) + "." + Lower(last) + number + "@uls.example";
        std::printf(
            "dn: ulsId=g%07lu,o=uls\nobjectClass: ulsUser\nulsId: g%07lu\n"
            "ulsName: %s\nulsCity: %s\nulsCountry: Example\n"
            "ulsEmail: %s\nulsIpAddress: 10.%lu.%lu.%lu\n"
            "ulsComments: Generated user %lu\nulsStatus: %s\n%s\n",
            i, i, name.c_str(), kCity[i % std::size(kCity)], email.c_str(), (i >> 16) & 255,
            (i >> 8) & 255, i & 255, i, i % 50 == 0 ? "s=b" : "s=a",
            CharacterLines(name, email).c_str());
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "uls-ldif: cannot write the output\n");
        return 1;
    }
    return 0;
}
