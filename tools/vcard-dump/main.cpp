#include "CardDump.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

// vcard-dump [--entry] FILE: prints how the vCard readers see one file, or the entry a drop of
// it would add, for support and tests. Writes no file.
int main(int argc, char** argv) {
    const bool entry = argc >= 2 && std::string_view(argv[1]) == "--entry";
    if (argc != (entry ? 3 : 2)) {
        std::cerr << "usage: vcard-dump [--entry] FILE\n";
        return 2;
    }
    const char* path = argv[argc - 1];
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "vcard-dump: cannot open " << path << "\n";
        return 1;
    }
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // A folder opens as a file and fails on the first read.
        std::cerr << "vcard-dump: cannot read " << path << "\n";
        return 1;
    }
    if (!entry) {
        std::cout << vcard_dump::DumpFile(bytes);
        return 0;
    }
    bool accepted = false;
    std::cout << vcard_dump::DumpEntry(bytes, &accepted);
    return accepted ? 0 : 1;
}
