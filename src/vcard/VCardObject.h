#pragma once

#include "vcard/VCardNode.h"

#include <memory>
#include <string_view>
#include <vector>

namespace vcard {

// One card: an ordered list of nodes, the first being the root. Deleting the card deletes
// the whole tree below it, agent cards included.
class VCardObject {
  public:
    VCardObject();

    // A card of the shape both readers build: a root node with RootObj and a Body property
    // leading to a body node that holds BodyObj. Answers the card; `body` gets its body node.
    static std::unique_ptr<VCardObject> CreateWithBody(VCardNode*& body);

    VCardNode& Root() { return *m_nodes.front(); }
    const VCardNode& Root() const { return *m_nodes.front(); }
    const std::vector<std::unique_ptr<VCardNode>>& Nodes() const { return m_nodes; }

    // The first body node that directly holds a LANG text equal to `language`; with an empty
    // language, or when none matches, the first body node; the root when there is no body.
    const VCardNode& FindBody(std::string_view language = {}) const;

  private:
    std::vector<std::unique_ptr<VCardNode>> m_nodes;
};

}  // namespace vcard
