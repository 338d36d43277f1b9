#pragma once

#include <cstddef>
#include <functional>

namespace ui {

// Runs `work(begin, end)` over [0, count) in chunks of `chunk`, on the calling thread and on
// Qt's global thread pool at once, and returns when every chunk is done. The chunks must be
// independent. An exception thrown by a chunk is thrown here once all have ended. A pool busy
// with other tasks only slows the work: the calling thread takes every chunk no worker took.
void ForEachChunk(std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t begin, std::size_t end)>& work);

}  // namespace ui
