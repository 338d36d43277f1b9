/*
 * Command-line front end that checks its arguments, reads one file within a size limit and prints
 * either the property walk or the entry. Usage errors exit with 2, while the reader's verdict and
 * the state of the output stream together decide between 0 and 1.
 */
#include "CardDump.h"

#include "platform/files/RegularFile.h"
#include "vcard/VCardFileText.h"

#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: vcard-dump [--entry] FILE\n"
    "  prints how the vCard readers see FILE (or, with --entry, the entry a drop of it would\n"
    "  add); exits 0 for an accepted file, 1 for a refused one or one it cannot read\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

}  // namespace

// vcard-dump [--entry] FILE: prints how the vCard readers see one file, or the entry a drop of
// it would add, for support and tests. Writes no file.
int main(int argc, char** argv) {
    const std::string_view first = argc >= 2 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    const bool entry = first == "--entry";
    // With --entry alone argc is 2 where 3 is needed, so the option is never taken for a file
    // name.
    if (argc != (entry ? 3 : 2)) return Usage();
    const std::string path = argv[argc - 1];
    // Stops a mistyped option from being opened as a file; a name that begins with a dash can be
    // given as ./-name.
    if (path.starts_with("-")) return Usage();
    const platform::FileContents contents =
        platform::ReadRegularFile(path, vcard::kMaxDroppedFileBytes);
    if (contents.fault == platform::ReadFault::TooLarge) {
        std::cerr << "vcard-dump: The file \"" << path << "\" is larger than "
                  << (vcard::kMaxDroppedFileBytes >> 20)
                  << " MB, the most a dropped vCard file may be, and was not imported.\n";
        return 1;
    }
    if (!contents) {
        std::cerr << "vcard-dump: cannot read "
                  << platform::DescribeReadFault(path, contents, vcard::kMaxDroppedFileBytes)
                  << "\n";
        return 1;
    }
    bool accepted = false;
    std::cout << (entry ? vcard_dump::DumpEntry(contents.bytes, &accepted)
                        : vcard_dump::DumpFile(contents.bytes, &accepted));
    // Flushed before the stream is tested, so a failed write also turns the exit status into 1.
    std::cout.flush();
    return accepted && std::cout ? 0 : 1;
}
