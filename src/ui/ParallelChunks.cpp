/*
 * Splits a range into chunks that the calling thread and pool tasks claim from a shared atomic
 * counter. The caller works too, then waits until the count of finished chunks reaches the total,
 * and rethrows the first recorded exception.
 */
#include "ui/ParallelChunks.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace ui {
namespace {

// Shared with the pool's tasks, which may start after the call has returned: such a task finds
// no chunk left and touches nothing but this.
struct Chunks {
    std::function<void(std::size_t, std::size_t)> work;
    std::size_t count = 0;
    std::size_t chunk = 0;
    std::size_t total = 0;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t done = 0;
    std::exception_ptr error;

    void TakeChunks() {
        // fetch_add gives each number to one thread only, so no chunk runs twice.
        for (std::size_t i = next.fetch_add(1); i < total; i = next.fetch_add(1)) {
            std::exception_ptr failed;
            try {
                const std::size_t begin = i * chunk;
                work(begin, std::min(count, begin + chunk));
            } catch (...) {
                failed = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            if (failed && !error) error = failed;
            // A failed chunk counts as done too, or the caller would wait forever. Counting under
            // the mutex keeps the wake-up from slipping between the caller's check and its wait.
            if (++done == total) allDone.notify_all();
        }
    }
};

}  // namespace

void ForEachChunk(std::size_t count, std::size_t chunk,
                  const std::function<void(std::size_t begin, std::size_t end)>& work) {
    if (count == 0) return;
    chunk = std::max<std::size_t>(chunk, 1);
    // Rounds up: 10 items in chunks of 4 make 3 chunks, the last being [8, 10).
    const std::size_t total = (count + chunk - 1) / chunk;
    if (total == 1) {
        work(0, count);
        return;
    }
    auto chunks = std::make_shared<Chunks>();
    chunks->work = work;
    chunks->count = count;
    chunks->chunk = chunk;
    chunks->total = total;
    // The caller takes a share itself, so one helper fewer than chunks or threads is enough.
    const std::size_t helpers =
        std::min<std::size_t>(total - 1, static_cast<std::size_t>(QThread::idealThreadCount() - 1));
    for (std::size_t i = 0; i < helpers; ++i)
        QThreadPool::globalInstance()->start([chunks] { chunks->TakeChunks(); });
    chunks->TakeChunks();
    std::unique_lock lock(chunks->mutex);
    chunks->allDone.wait(lock, [&] { return chunks->done == total; });
    if (chunks->error) std::rethrow_exception(chunks->error);
}

}  // namespace ui
