#include "calllog/CallLogListing.h"

#include <charconv>
#include <string_view>

namespace calllog {
namespace {

void AppendOneLine(std::string& line, std::string_view text) {
    // Runs without a break go in whole; most texts are one such run.
    std::size_t done = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\t' && c != '\n' && c != '\r') continue;
        line.append(text, done, i - done);
        if (!(c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) line += ' ';
        done = i + 1;
    }
    line.append(text, done);
}

}  // namespace

void AppendListingLine(std::string& out, const CallLogRecord& record) {
    char id[16];
    const auto end = std::to_chars(id, id + sizeof id, record.RecordId).ptr;
    out.append(id, end);
    out += '\t';
    AppendOneLine(out, record.Name);
    out += '\t';
    AppendOneLine(out, record.Address);
    out += '\t';
    AppendOneLine(out, record.Protocol);
}

std::string ListingLine(const CallLogRecord& record) {
    std::string line;
    AppendListingLine(line, record);
    return line;
}

}  // namespace calllog
