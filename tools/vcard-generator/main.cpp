#include "CardGenerator.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

// vcard-generator COUNT FILE: writes a vCard 2.1 file of COUNT cards, for benchmarks.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vcard-generator COUNT FILE\n";
        return 2;
    }
    char* end = nullptr;
    const unsigned long long count = std::strtoull(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0') {
        std::cerr << "vcard-generator: COUNT must be a number\n";
        return 2;
    }
    std::ofstream file(argv[2], std::ios::binary);
    const std::string bytes = vcard_generator::GenerateCards(count);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::cerr << "vcard-generator: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
