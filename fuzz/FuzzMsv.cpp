/*
 * Runs the MSV reader over the fuzzer's bytes and ignores its outcome, so only a crash or
 * sanitizer report counts.
 */
#include "vcard/MsvReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<vcard::VCardObject> card;
    std::vector<std::string> messages;
    vcard::ParseMsv(reinterpret_cast<const char*>(data), size, card, &messages);
    return 0;
}
