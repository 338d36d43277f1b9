/*
 * An explicit stack of nodes, each with the index of its next property, lets each call resume
 * where the last one stopped; the nodes are only pointed to, so they must outlive the walk.
 */
#include "vcard/PropertyWalker.h"

#include "vcard/PdiNames.h"

namespace vcard {

PropertyWalker::PropertyWalker(const VCardNode& start) { m_stack.push_back({&start, 0}); }

const VCardProperty* PropertyWalker::NextProperty(const VCardNode** node, std::size_t* depth) {
    while (!m_stack.empty()) {
        Position& top = m_stack.back();
        if (top.index >= top.node->Properties().size()) {
            m_stack.pop_back();
            continue;
        }
        const VCardNode* holder = top.node;
        const VCardProperty& property = holder->Properties()[top.index++];
        if (node) *node = holder;
        if (depth) *depth = m_stack.size() - 1;
        const std::string_view name = property.Name();
        if (name == pdi::kBody || name == pdi::kPart || name == pdi::kObject) {
            // The push can reallocate the stack and invalidate `top`, hence the index is advanced
            // first.
            if (const VCardNode* child = property.Value(0).Node()) m_stack.push_back({child, 0});
        }
        return &property;
    }
    return nullptr;
}

}  // namespace vcard
