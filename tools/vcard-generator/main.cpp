#include "CardGenerator.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// About 520 bytes a card: a file of the most cards is twice what a drop reads.
constexpr unsigned long long kMaxCards = 1000000;

constexpr const char* kUsage =
    "usage: vcard-generator COUNT FILE\n"
    "  writes a vCard 2.1 file of COUNT cards (at most 1000000), for benchmarks\n";

int Usage(const char* why = nullptr) {
    if (why != nullptr) std::cerr << "vcard-generator: " << why << "\n";
    std::cerr << kUsage;
    return 2;
}

}  // namespace

// vcard-generator COUNT FILE: writes a vCard 2.1 file of COUNT cards, for benchmarks.
int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 3) return Usage();
    // Digits only: strtoull takes "-1" as the largest count there is.
    const std::string_view digits = argv[1];
    char* end = nullptr;
    const unsigned long long count = std::strtoull(argv[1], &end, 10);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        *end != '\0' || count > kMaxCards)
        return Usage("COUNT must be a number from 0 to 1000000");
    // Made before the file is opened, so a failure leaves no empty file behind.
    const std::string bytes = vcard_generator::GenerateCards(count);
    std::ofstream file(argv[2], std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::cerr << "vcard-generator: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
