#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vcard/VCardWriter.h"

// `velmora-host export FILE`: writes the address book's entries (or one of them) to a vCard
// file, without creating the control: the book is read directly and never created.
struct BookExportRequest {
    std::string book;  // the address book's file; empty for "address.mdb" here
    std::string file;  // the vCard file to write
    std::optional<std::int32_t> id;
    vcard::VCardWriter::Version version = vcard::VCardWriter::Version::V3_0;
};

// Exit code 0 when the file was written, 1 when not (a line on standard error says why).
// Prints "exported N" on standard output.
int RunBookExport(const BookExportRequest& request);
