#pragma once

#include "vcard/CardArena.h"
#include "vcard/VCardNode.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace vcard {

// One card: an ordered list of nodes, the first being the root. The card's nodes and their
// property lists live in an arena of its own; deleting the card deletes the whole tree below
// it, agent cards included, and then the arena.
class VCardObject {
  public:
    // The arena's first block when the caller gives no size.
    static constexpr std::size_t kDefaultArenaBytes = 1024;

    explicit VCardObject(std::size_t arenaBytes = kDefaultArenaBytes);
    VCardObject(const VCardObject&) = delete;
    VCardObject& operator=(const VCardObject&) = delete;

    // A card made by CreateWithBody carries the first block of its arena in the same
    // allocation; these keep every card's allocation and release alike.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* card) { ::operator delete(card); }

    // A card of the shape both readers build: a root node with RootObj and a Body property
    // leading to a body node that holds BodyObj. Answers the card; `body` gets its body node.
    // `arenaBytes` sizes the first block of the card's arena and `bodyProperties` the body's
    // list, so that a reader that knows its cards can build each in one block.
    static std::unique_ptr<VCardObject> CreateWithBody(VCardNode*& body,
                                                       std::size_t arenaBytes = kDefaultArenaBytes,
                                                       std::size_t bodyProperties = 4);

    VCardNode& Root() { return m_root; }
    const VCardNode& Root() const { return m_root; }
    std::span<VCardNode* const> Nodes() const { return {&m_rootPointer, 1}; }

    // The first body node that directly holds a LANG text equal to `language`; with an empty
    // language, or when none matches, the first body node; the root when there is no body.
    const VCardNode& FindBody(std::string_view language = {}) const;

    // Takes the memory of the card's tree from here on from `budget` (see CardArena).
    void SetBudget(std::shared_ptr<CardBudget> budget) { m_arena.SetBudget(std::move(budget)); }

    // The bytes of the card's arena in use, for sizing the next card's.
    std::size_t ArenaBytesUsed() const { return m_arena.BytesUsed(); }

  private:
    struct WithArenaBlock {
        std::size_t bytes;
    };
    static void* operator new(std::size_t size, WithArenaBlock block) {
        return ::operator new(size + block.bytes);
    }
    static void operator delete(void* card, WithArenaBlock) { ::operator delete(card); }
    // A card whose arena starts with the `arenaBytes` that follow the object itself.
    VCardObject(WithArenaBlock block);

    // Declared first, so that it goes last: the nodes are ended before their memory.
    CardArena m_arena;
    VCardNode m_root;
    VCardNode* m_rootPointer;
};

}  // namespace vcard
