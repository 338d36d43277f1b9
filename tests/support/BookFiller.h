#pragma once

#include <functional>
#include <string>

namespace testing_support {

// Writes rows 1 to `count` straight into Table1 of an existing address book file, in one
// transaction, with the name `nameOf(id)`, the given address and "TCP/IP": a large book made in
// a moment for benchmarks. Answers false when any step fails.
bool FillBook(const std::string& file, int count, const std::function<std::string(int)>& nameOf,
              const std::string& address);

}  // namespace testing_support
