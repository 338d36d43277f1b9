#pragma once

#include "vcard/MimeSemantic.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vcard {

// The hand-written lexer of the mime syntax. It works on the buffer itself: tokens are views
// into it and nothing is allocated. Outside a card it gives words and line ends; inside a card
// one line is GROUP... name PARAM... VALUE LINESEP (the value is what follows the
// ":"), where a VALUE spans folded lines,
// quoted-printable soft line breaks and the lines of base64 data.
class MimeLexer {
  public:
    explicit MimeLexer(std::string_view input) : m_input(input) {}

    // The next token; every path writes its whole value to `value`.
    int Next(MimeSemantic& value);

    int Line() const { return m_line; }
    void SetInsideCard(bool inside) { m_insideCard = inside; }
    // The encoding that the parameters of the line just read give its value.
    bool LineIsQuotedPrintable() const { return m_quotedPrintable; }
    bool LineIsBase64() const { return m_base64; }
    // True when the last value ran on over more than one line.
    bool ValueSpansLines() const { return m_valueSpansLines; }

  private:
    enum class Phase { LineStart, Parameters, LineEnd };

    bool AtEnd() const { return m_position >= m_input.size(); }
    char Peek() const { return m_input[m_position]; }
    bool AtLineEnd() const { return !AtEnd() && (Peek() == '\r' || Peek() == '\n'); }
    // Takes one line end (CR LF and LF CR count as one) and counts the line.
    void TakeLineEnd();
    // The end of the line's text from `from`, not counting its line end.
    std::size_t LineEndFrom(std::size_t from) const;
    std::size_t SkipLineEnd(std::size_t at) const;
    bool IsCardLine(std::size_t end, std::string_view keyword) const;
    // True when the line end at `at` is followed by a blank: the line goes on there.
    bool IsFoldAt(std::size_t at) const;
    // A parameter that ran on over folded lines, joined; the text lives as long as the lexer.
    std::string_view JoinFolds(std::string_view text);

    int Outside(MimeSemantic& value);
    int LineStart(MimeSemantic& value);
    int Parameter(MimeSemantic& value);
    int Value(MimeSemantic& value);

    std::string_view m_input;
    std::size_t m_position = 0;
    int m_line = 1;
    bool m_insideCard = false;
    bool m_atLineStart = true;
    Phase m_phase = Phase::LineStart;
    bool m_quotedPrintable = false;
    bool m_base64 = false;
    bool m_valueSpansLines = false;
    std::deque<std::string> m_joinedParameters;
};

}  // namespace vcard
