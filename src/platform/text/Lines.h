#pragma once

#include <cstddef>
#include <string_view>

namespace platform::text {

// Editors may start a UTF-8 file with a byte-order mark; readers pass over it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the text's first line starts: after a byte-order mark, if there is one.
constexpr std::size_t ContentStart(std::string_view text) {
    return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// One line of a text file whose lines end in LF, CR LF or CR alone, as editors on each system
// write them.
struct TextLine {
    std::size_t begin = 0;
    std::size_t end = 0;   // end of the content, before its line end
    std::size_t next = 0;  // start of the following line; the text's size after the last
};

constexpr TextLine LineAt(std::string_view text, std::size_t begin) {
    TextLine line{begin, text.size(), text.size()};
    const std::size_t at = text.find_first_of("\r\n", begin);
    if (at != std::string_view::npos) {
        line.end = at;
        line.next = at + 1;
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++line.next;
    }
    return line;
}

// The line end a text uses, from its first line: what a writer adding lines repeats.
constexpr std::string_view LineEnding(std::string_view text) {
    const TextLine first = LineAt(text, 0);
    if (first.end == text.size()) return "\n";
    return text.substr(first.end, first.next - first.end);
}

}  // namespace platform::text
