#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <new>

namespace vcard {

// The storage of one card's nodes and property lists: memory is handed out in order from a
// few blocks and released all at once with the arena, so building a card costs a handful of
// allocations instead of several per line. Freeing a single piece does nothing.
class CardArena final : public std::pmr::memory_resource {
  public:
    // `firstBlockBytes` sizes the first block; a reader that knows how big its cards come out
    // sizes it so that one block holds a whole card.
    explicit CardArena(std::size_t firstBlockBytes) : m_nextBlockBytes(firstBlockBytes) {}
    // An arena whose first block is room that its owner holds (and releases) itself.
    CardArena(void* firstBlock, std::size_t firstBlockBytes)
        : m_next(reinterpret_cast<std::uintptr_t>(firstBlock)),
          m_end(m_next + firstBlockBytes),
          m_nextBlockBytes(kFirstLaterBlockBytes),
          m_laterBlockBytes(2 * kFirstLaterBlockBytes) {}
    ~CardArena() override {
        while (m_blocks) {
            Block* next = m_blocks->next;
            ::operator delete(m_blocks);
            m_blocks = next;
        }
    }
    CardArena(const CardArena&) = delete;
    CardArena& operator=(const CardArena&) = delete;

    void* Allocate(std::size_t bytes, std::size_t alignment) {
        // Compared by what is left, so that no sum can wrap around and pass the check.
        std::uintptr_t at = Aligned(m_next, alignment);
        if (m_next == 0 || at > m_end || bytes > m_end - at) {
            if (bytes > kLargestRequest - alignment) throw std::bad_alloc();
            AddBlock(bytes + alignment);
            at = Aligned(m_next, alignment);
        }
        m_bytesUsed += at + bytes - m_next;
        m_next = at + bytes;
        return reinterpret_cast<void*>(at);
    }

    // The bytes handed out so far, alignment gaps included.
    std::size_t BytesUsed() const { return m_bytesUsed; }

  private:
    struct alignas(std::max_align_t) Block {
        Block* next;
    };
    // Blocks after the first start small, as most cards fit their first block, and double up
    // to a limit, so that a very large card takes a few hundred blocks at most.
    static constexpr std::size_t kFirstLaterBlockBytes = 1024;
    static constexpr std::size_t kLargestLaterBlockBytes = 64 * 1024;
    // Room for a block's header and the alignment gap must still be countable.
    static constexpr std::size_t kLargestRequest = SIZE_MAX / 2;

    static std::uintptr_t Aligned(std::uintptr_t at, std::size_t alignment) {
        return (at + (alignment - 1)) & ~(std::uintptr_t{alignment} - 1);
    }

    void AddBlock(std::size_t atLeast) {
        const std::size_t bytes = atLeast > m_nextBlockBytes ? atLeast : m_nextBlockBytes;
        auto* block = static_cast<Block*>(::operator new(sizeof(Block) + bytes));
        block->next = m_blocks;
        m_blocks = block;
        m_next = reinterpret_cast<std::uintptr_t>(block + 1);
        m_end = m_next + bytes;
        m_nextBlockBytes = m_laterBlockBytes;
        if (m_laterBlockBytes < kLargestLaterBlockBytes) m_laterBlockBytes *= 2;
    }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        return Allocate(bytes, alignment);
    }
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    Block* m_blocks = nullptr;
    std::uintptr_t m_next = 0;
    std::uintptr_t m_end = 0;
    std::size_t m_nextBlockBytes;
    std::size_t m_laterBlockBytes = kFirstLaterBlockBytes;
    std::size_t m_bytesUsed = 0;
};

}  // namespace vcard
