#include "CardDump.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

// vcard-dump FILE: prints how the vCard readers see one file, for support and tests.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vcard-dump FILE\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "vcard-dump: cannot open " << argv[1] << "\n";
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::cout << vcard_dump::DumpFile(bytes);
    return 0;
}
