#pragma once

#include "vcard/MsvSemantic.h"
#include "vcard/MsvTextTable.h"
#include "vcard/ReaderMessages.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// The hand-written lexer of the msv syntax. It reads outside a card, inside a card or in
// value mode; the grammar's actions switch the modes, and flag, semicolon and binary mode
// refine them. Token texts are stored in `texts` and handed on by index.
class MsvLexer {
  public:
    MsvLexer(std::string_view input, MsvTextTable& texts, ReaderMessages& messages);

    // The next token (0 at the end of input) and its value.
    int Next(MsvSemantic& value);

    int Line() const { return m_line; }

    void SetInsideCard(bool inside) { m_insideCard = inside; }
    void SetValueMode(bool on) { m_valueMode = on; }
    void SetFlagMode(bool on) { m_flagMode = on; }
    void SetSemicolonMode(bool on) { m_semicolonMode = on; }
    void SetBinaryMode(bool on) { m_binaryMode = on; }

  private:
    static constexpr int kEnd = -1;
    static constexpr std::size_t kWordLimit = 255;

    int Get();
    void PushBack(int c);
    // After a CR or LF: takes the other of the two when it follows, as part of one line end.
    void FinishLineEnd(int first);
    void Hold(int token);
    int Deliver(int token);

    int Outside(MsvSemantic& value);
    int Inside(MsvSemantic& value);
    int Value(MsvSemantic& value);
    int ClassifyInside(MsvSemantic& value);
    int NewText(std::string_view text);

    std::string_view m_input;
    std::size_t m_position = 0;
    int m_pushed[4] = {};
    int m_pushedCount = 0;
    int m_held[2] = {};
    int m_heldCount = 0;

    bool m_insideCard = false;
    bool m_valueMode = false;
    bool m_flagMode = false;
    bool m_semicolonMode = false;
    bool m_binaryMode = false;
    int m_line = 1;
    std::string m_word;

    MsvTextTable& m_texts;
    ReaderMessages& m_messages;
};

}  // namespace vcard
