#pragma once

#include <functional>

namespace testing_support {

// Runs work(0) ... work(count - 1) at once, each in a child process of its own, and waits for
// them all. Fails the test, fatally, when a child cannot be started or waited for, and, not
// fatally, for each child that does not end normally with work's answer true (an exception
// counts as false). Callers wrap it in ASSERT_NO_FATAL_FAILURE.
void RunInChildProcesses(int count, const std::function<bool(int index)>& work);

}  // namespace testing_support
