// Work shared out in chunks between the calling thread and the pool: every index done once,
// whatever the count and chunk size, and a failing chunk's exception reaching the caller.
#include "ui/ParallelChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(ParallelChunks, DoesEveryIndexOnceAndPassesOnAFailure) {
    const struct {
        std::size_t count;
        std::size_t chunk;
    } cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 16}, {100000, 2048}, {5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " by " << c.chunk);
        std::vector<std::atomic<int>> done(c.count);
        ui::ForEachChunk(c.count, c.chunk, [&](std::size_t begin, std::size_t end) {
            ASSERT_LT(begin, end);
            for (std::size_t i = begin; i < end; ++i) ++done[i];
        });
        for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(done[i].load(), 1) << i;
    }

    std::atomic<int> chunksRun{0};
    EXPECT_THROW(ui::ForEachChunk(64, 4,
                                  [&](std::size_t begin, std::size_t) {
                                      ++chunksRun;
                                      if (begin == 20) throw std::runtime_error("chunk failed");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(chunksRun.load(), 16) << "the other chunks still ran to their end";
}

}  // namespace
