#pragma once

#include "vcard/VCardNode.h"

#include <cstddef>
#include <vector>

namespace vcard {

// Walks a node's properties depth first: after a Body, Part or Object property come the
// properties of the node its value leads to. Agent cards are never entered.
class PropertyWalker {
  public:
    explicit PropertyWalker(const VCardNode& start);

    // The next property, or null at the end of the walk. `node` gets the node that holds it
    // and `depth` its nesting level (0 for the start node).
    const VCardProperty* NextProperty(const VCardNode** node = nullptr,
                                      std::size_t* depth = nullptr);

  private:
    struct Position {
        const VCardNode* node;
        std::size_t index;
    };
    std::vector<Position> m_stack;
};

}  // namespace vcard
