#pragma once

#include <string>

namespace testing_support {

// Makes an address book file refuse new rows, as a full disk or another program would: a second
// connection of its own adds a trigger that aborts every insert (or only those of rows named
// `name` when it is given) with `message`. Answers false when the trigger cannot be added.
bool RefuseInserts(const std::string& file, const std::string& message,
                   const std::string& name = std::string());

}  // namespace testing_support
