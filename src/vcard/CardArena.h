#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>

#include "vcard/CardBudget.h"

namespace vcard {

// The storage of one card's nodes and property lists: memory is handed out in order from a
// few blocks and released all at once with the arena, so building a card costs a handful of
// allocations instead of several per line. Freeing a single piece does nothing, except for the
// large pieces that a growing list asks for: those are made and freed one by one, so the
// lists a list has outgrown do not stay behind until the card goes.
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
        if (m_budget) m_budget->Give(m_charged);
        while (m_large) {
            Large* next = m_large->next;
            ::operator delete(m_large);
            m_large = next;
        }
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

    // From now on every block and large piece, and every Charge, is taken from `budget`, and
    // given back when the arena goes.
    void SetBudget(std::shared_ptr<CardBudget> budget) { m_budget = std::move(budget); }
    // Counts memory that the card holds outside the arena against the budget.
    void Charge(std::size_t bytes) { Take(bytes); }

    // The bytes handed out from the blocks so far, alignment gaps included.
    std::size_t BytesUsed() const { return m_bytesUsed; }

  private:
    struct alignas(std::max_align_t) Block {
        Block* next;
    };
    struct alignas(std::max_align_t) Large {
        Large* previous;
        Large* next;
    };
    static constexpr std::size_t kLargePieceBytes = 4096;

    static bool IsLarge(std::size_t bytes, std::size_t alignment) {
        return bytes >= kLargePieceBytes && alignment <= alignof(std::max_align_t);
    }

    void Take(std::size_t bytes) {
        if (!m_budget) return;
        m_budget->Take(bytes);
        m_charged += bytes;
    }
    void Give(std::size_t bytes) {
        if (!m_budget) return;
        m_budget->Give(bytes);
        m_charged -= bytes;
    }

    void* AllocateLarge(std::size_t bytes) {
        if (bytes > kLargestRequest) throw std::bad_alloc();
        Take(bytes);
        auto* piece = static_cast<Large*>(::operator new(sizeof(Large) + bytes));
        piece->previous = nullptr;
        piece->next = m_large;
        if (m_large) m_large->previous = piece;
        m_large = piece;
        return piece + 1;
    }

    void FreeLarge(void* at) {
        Large* piece = static_cast<Large*>(at) - 1;
        if (piece->previous)
            piece->previous->next = piece->next;
        else
            m_large = piece->next;
        if (piece->next) piece->next->previous = piece->previous;
        ::operator delete(piece);
    }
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
        Take(bytes);
        auto* block = static_cast<Block*>(::operator new(sizeof(Block) + bytes));
        block->next = m_blocks;
        m_blocks = block;
        m_next = reinterpret_cast<std::uintptr_t>(block + 1);
        m_end = m_next + bytes;
        m_nextBlockBytes = m_laterBlockBytes;
        if (m_laterBlockBytes < kLargestLaterBlockBytes) m_laterBlockBytes *= 2;
    }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        return IsLarge(bytes, alignment) ? AllocateLarge(bytes) : Allocate(bytes, alignment);
    }
    void do_deallocate(void* at, std::size_t bytes, std::size_t alignment) override {
        if (!IsLarge(bytes, alignment)) return;
        FreeLarge(at);
        Give(bytes);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    Block* m_blocks = nullptr;
    Large* m_large = nullptr;
    std::shared_ptr<CardBudget> m_budget;
    std::size_t m_charged = 0;
    std::uintptr_t m_next = 0;
    std::uintptr_t m_end = 0;
    std::size_t m_nextBlockBytes;
    std::size_t m_laterBlockBytes = kFirstLaterBlockBytes;
    std::size_t m_bytesUsed = 0;
};

}  // namespace vcard
