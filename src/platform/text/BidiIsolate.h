#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// An outside text to stand inside a sentence of ours: when it holds right-to-left letters or
// bidi controls it is wrapped in FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE, so that it
// cannot reorder the sentence around it. A pop that would close the wrapper early is left
// out, and isolates the text leaves open are closed. Other texts come back as they are.
std::string IsolateBidi(std::string_view utf8);

}  // namespace platform::text
