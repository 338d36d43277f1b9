#pragma once

#include <string>

// The call log the host keeps, as the video-telephone application does: call.log in the
// current folder, listed and cleared by the address book's Call Logging page.

// The three characters the log keeps for a connection type: "TCP" for TCP/IP and TCP, "MOD"
// for Modem; any other type as its first three characters.
std::string ProtocolOf(const std::string& connectType);

// Appends a call placed now (local date and time in Reserved1) to call.log, creating the log
// when it is missing. False with *error saying why when nothing was written.
bool RecordCall(const std::string& name, const std::string& address, const std::string& connectType,
                std::string* error);

// Prints the calls of call.log as calllog-dump lists them; a missing log lists nothing and is
// not created. Answers the exit code.
int ListCalls();
