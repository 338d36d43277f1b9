#include "calllog/CallLogListing.h"

#include "calllog/CCallLogFile.h"

#include <charconv>
#include <string_view>
#include <vector>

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

bool WriteListing(CCallLogFile& log, std::FILE* out) {
    // A log in id order (the usual case) is listed as it is read, without holding its records;
    // the listing is kept in blocks (never copied to grow) and written once it is known to be
    // the list.
    constexpr std::size_t kBlock = 1 << 16;
    std::vector<std::string> blocks;
    const auto append = [&blocks](const CallLogRecord& record) {
        if (blocks.empty() || blocks.back().size() >= kBlock) {
            blocks.emplace_back();
            blocks.back().reserve(kBlock + 1024);
        }
        AppendListingLine(blocks.back(), record);
        blocks.back() += '\n';
    };
    if (!log.VisitAscending(append)) {
        blocks.clear();
        for (const CallLogRecord& record : log.GetRecords()) append(record);
    }
    bool written = true;
    for (const std::string& block : blocks)
        written = written && std::fwrite(block.data(), 1, block.size(), out) == block.size();
    return written && std::fflush(out) == 0;
}

}  // namespace calllog
