#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace vcard {

// A read that would need more memory than its budget allows. It is an allocation failure to
// the code it passes through, and its callers may tell it from one of the system's.
class CardTooLarge : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "card too large"; }
};

// The memory that the cards of one read may take together, so that a hostile file cannot make
// a tree many times its own size: a few bytes of input can ask for a property, a node or a
// text entry of tens of bytes.
class CardBudget {
  public:
    // The budget of a read of `inputBytes`: a multiple of the input, and never less than a
    // floor that every ordinary card fits in.
    static constexpr std::size_t kBytesPerInputByte = 8;
    static constexpr std::size_t kFloorBytes = 4 * 1024 * 1024;

    explicit CardBudget(std::size_t inputBytes)
        : m_left(inputBytes > (SIZE_MAX - kFloorBytes) / kBytesPerInputByte
                     ? SIZE_MAX
                     : inputBytes * kBytesPerInputByte + kFloorBytes) {}

    // Throws CardTooLarge when `bytes` are more than is left.
    void Take(std::size_t bytes) {
        if (bytes > m_left) throw CardTooLarge();
        m_left -= bytes;
    }
    void Give(std::size_t bytes) { m_left += bytes; }

  private:
    std::size_t m_left;
};

}  // namespace vcard
