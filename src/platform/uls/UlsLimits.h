#pragma once

#include <chrono>
#include <cstddef>

namespace platform::uls {

// The bounds the worker holds every directory to. Tests shorten the times.
struct UlsLimits {
    // Name lookup and TCP connect.
    std::chrono::milliseconds connect{std::chrono::seconds(5)};
    // A query fails when nothing arrives for this long...
    std::chrono::milliseconds idle{std::chrono::seconds(15)};
    // ...or when it has run this long in all, plus this much for each user that arrived of
    // those a far batch skips: a large directory walked steadily never fails for its size,
    // and the stretch is bounded by the batch asked for.
    std::chrono::milliseconds total{std::chrono::seconds(60)};
    std::chrono::microseconds perSkippedUser{1000};
    // After a failed connect the server counts as failed for this long, doubling up to the
    // longest, so a dead server is not asked again and again.
    std::chrono::milliseconds firstBackOff{500};
    std::chrono::milliseconds longestBackOff{std::chrono::seconds(4)};
    // Connections of closed handles kept for the next open to the same server.
    std::chrono::milliseconds keepIdle{std::chrono::seconds(30)};
    std::size_t idleConnections = 8;
    // Sockets open at once, the kept idle ones included; background queries (the online
    // lookup) leave the last few to the others.
    std::size_t sockets = 64;
    std::size_t foregroundReserve = 4;
};

}  // namespace platform::uls
