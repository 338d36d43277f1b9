#pragma once

#include "calllog/CallLogRecord.h"

#include <cstdio>
#include <string>

class CCallLogFile;

namespace calllog {

// Appends a record as the listing tools print it, one line without its line break: RecordId,
// Name, Address and Protocol separated by tabs, each tab or line break (CR, LF or CR LF)
// inside a text turned into one blank.
void AppendListingLine(std::string& out, const CallLogRecord& record);
// Writes the listing line of every record GetRecords gives, each ended by a line break, to
// `out`; false when it could not all be written.
bool WriteListing(CCallLogFile& log, std::FILE* out);

}  // namespace calllog
