#include "calllog/CallLogListing.h"

namespace calllog {
namespace {

std::string OneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    }
    return line;
}

}  // namespace

std::string ListingLine(const CallLogRecord& record) {
    return std::to_string(record.RecordId) + '\t' + OneLine(record.Name) + '\t' +
           OneLine(record.Address) + '\t' + OneLine(record.Protocol);
}

}  // namespace calllog
