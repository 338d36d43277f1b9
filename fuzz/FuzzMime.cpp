/*
 * Parses the fuzzer's bytes as MIME cards, then reads every property value of each card's "en-US"
 * body to reach faults in the built tree.
 */
#include "SilentMessageBox.h"
#include "vcard/MimeReader.h"
#include "vcard/PropertyWalker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so one box service stays registered through all runs of the process.
    static SilentMessageBox boxes;
    std::vector<std::unique_ptr<vcard::VCardObject>> cards;
    vcard::ParseMimeCards(reinterpret_cast<const char*>(data), size, cards);
    // Walk every card, so the tree's links are exercised as well as its building.
    for (const auto& card : cards) {
        vcard::PropertyWalker walker(card->FindBody("en-US"));
        while (const vcard::VCardProperty* property = walker.NextProperty()) {
            for (std::size_t i = 0; i < property->ValueCount(); ++i) {
                (void)property->Value(i).Size();
            }
        }
    }
    return 0;
}
