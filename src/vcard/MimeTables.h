#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vcard {

// How a property of the mime syntax is stored.
enum class MimePropertyKind {
    Text,          // one text value (or decoded bytes for pictures, sounds and keys)
    Name,          // N, split into its parts
    Organization,  // ORG, split into its parts
    Address,       // ADR, split into its parts
    BodyText,      // CS and LANG: kept in the body node when the line has no group
    Agent,         // AGENT: a nested card follows
    Version,       // VERSION: read for the card's text rules, not stored
    PassedOver,    // defined by a vCard version but not kept
    Extension,     // an "X-" name, kept as written
};

struct MimePropertyName {
    std::string_view written;
    std::string_view name;
    MimePropertyKind kind;
};

// The row of a property name (any case); -1 for a name no vCard version defines. Names that
// begin with "X-" answer the extension row.
int FindMimeProperty(std::string_view word);
const MimePropertyName& MimeProperty(int row);
// The most parts a property splits into (ADR).
inline constexpr std::size_t kMostParts = 7;
// The part names of N, ORG and ADR, in order.
std::span<const std::string_view> MimeParts(MimePropertyKind kind);

}  // namespace vcard
