#pragma once

#include "calllog/CallLogRecord.h"

#include <string>

namespace calllog {

// A record as the listing tools print it, one line without its line break: RecordId, Name,
// Address and Protocol separated by tabs, each tab or line break (CR, LF or CR LF) inside a
// text turned into one blank.
std::string ListingLine(const CallLogRecord& record);
// The same line appended to `out`, for a listing written in large blocks.
void AppendListingLine(std::string& out, const CallLogRecord& record);

}  // namespace calllog
