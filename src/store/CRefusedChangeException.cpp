#include "store/CRefusedChangeException.h"

#include "resources/StringTable.h"

#include <string_view>

namespace {

// The engine says "CHECK constraint failed: " before the name of the rule; each rule of the
// book is named for what it asks, such as "Name holds 1 to 50 characters".
std::string RuleText(const std::string& engineMessage) {
    constexpr std::string_view kPrefix = "CHECK constraint failed: ";
    std::string_view rule = engineMessage;
    if (rule.starts_with(kPrefix)) rule.remove_prefix(kPrefix.size());
    return std::string(rule) + ".";
}

}  // namespace

CRefusedChangeException::CRefusedChangeException(const std::string& engineMessage)
    : CDatabaseException(RuleText(engineMessage)) {}

std::string CRefusedChangeException::Caption() const {
    return resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION);
}
