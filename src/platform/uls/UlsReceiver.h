#pragma once

#include "platform/uls/Uls.h"
#include "platform/uls/UlsQueryEnd.h"

#include <array>
#include <cstdint>
#include <string>

namespace platform::uls {

// Where the worker sends what a handle's query finds: each user, then how the query ended.
// Called on the worker thread under the worker's lock, and only while the handle is open, the
// query is its latest and the receiver is the one named for it; so a receiver hands the work
// on and never calls back into the client from here. A window's receiver posts it to the
// window's thread; a program without windows may take it where it stands.
class UlsReceiver {
  public:
    virtual void Found(UlsHandle handle, std::uint32_t query,
                       std::array<std::string, 8> fields) = 0;
    // `problem` says why a query failed or its server could not be reached; empty otherwise.
    virtual void Ended(UlsHandle handle, std::uint32_t query, UlsQueryEnd end, int delivered,
                       std::string problem) = 0;

  protected:
    ~UlsReceiver() = default;
};

}  // namespace platform::uls
