/*
 * Splits msv text into tokens on demand. Next delivers held tokens first, then lets Value, Inside
 * or Outside read according to the modes, so a mode must be switched before the token it affects
 * is read. One read may yield up to three tokens: the first is returned and the others are held.
 * Words are gathered in m_word; names found in a table are passed on as rows, other texts through
 * the shared text table.
 */
#include "vcard/MsvLexer.h"

#include "MsvGrammar.hpp"
#include "vcard/MsvTables.h"

namespace vcard {
namespace {

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }

}  // namespace

MsvLexer::MsvLexer(std::string_view input, MsvTextTable& texts, ReaderMessages& messages)
    : m_input(input), m_texts(texts), m_messages(messages) {}

int MsvLexer::Get() {
    if (m_pushedCount > 0) return m_pushed[--m_pushedCount];
    if (m_position >= m_input.size()) return kEnd;
    // The cast keeps byte 0xFF at 255, apart from kEnd, which is -1.
    return static_cast<unsigned char>(m_input[m_position++]);
}

// The end is not pushed, as Get finds it again. Each push follows a Get, so at most one character
// is waiting.
void MsvLexer::PushBack(int c) {
    if (c != kEnd) m_pushed[m_pushedCount++] = c;
}

void MsvLexer::FinishLineEnd(int first) {
    const int next = Get();
    if (!IsLineEnd(next) || next == first) PushBack(next);
}

void MsvLexer::Hold(int token) { m_held[m_heldCount++] = token; }

int MsvLexer::Deliver(int token) {
    // Lines are counted on delivery, not on reading, so an error in a value whose line end is
    // still held names that value's line.
    if (token == MSV_LINESEP || token == MSV_NEWLINE) ++m_line;
    return token;
}

int MsvLexer::NewText(std::string_view text) { return m_texts.Add(text); }

int MsvLexer::Next(MsvSemantic& value) {
    value = MsvSemantic{};
    if (m_heldCount > 0) {
        // Held tokens come out whatever the mode is by now, and they carry no text or code.
        const int token = m_held[0];
        m_held[0] = m_held[1];
        --m_heldCount;
        return Deliver(token);
    }
    if (m_valueMode) return Deliver(Value(value));
    return Deliver(m_insideCard ? Inside(value) : Outside(value));
}

int MsvLexer::Outside(MsvSemantic& value) {
    int c = Get();
    while (IsBlank(c)) c = Get();
    if (c == kEnd) return 0;
    if (IsLineEnd(c)) {
        FinishLineEnd(c);
        return MSV_NEWLINE;
    }
    if (c == '[') return MSV_OBRKT;
    m_word.assign(1, static_cast<char>(c));
    bool endedByLine = false;
    while (m_word.size() < kWordLimit) {
        c = Get();
        if (c == kEnd || IsBlank(c)) break;
        if (IsLineEnd(c)) {
            FinishLineEnd(c);
            endedByLine = true;
            break;
        }
        if (c == '[') {
            Hold(MSV_OBRKT);
            break;
        }
        m_word += static_cast<char>(c);
    }
    // The line end is already consumed, so it is held as a token: MSV_LINESEP after "vCard",
    // MSV_NEWLINE after any other word.
    if (m_word == "vCard") {
        if (endedByLine) Hold(MSV_LINESEP);
        return MSV_VCARD;
    }
    if (endedByLine) Hold(MSV_NEWLINE);
    if (StartsWithAsciiIgnoreCase(m_word, "X-")) {
        value.text = NewText(m_word);
        return MSV_PROP;
    }
    return MSV_TERM;
}

int MsvLexer::Inside(MsvSemantic& value) {
    const int c = Get();
    switch (c) {
        case kEnd:
            return 0;
        case '\t':
            return MSV_HTAB;
        case ' ':
            return MSV_SPACE;
        case '\r':
        case '\n':
            FinishLineEnd(c);
            return MSV_LINESEP;
        case ',':
            return MSV_COMMA;
        case '.':
            return MSV_DOT;
        case ':':
            return MSV_COLON;
        case '=':
            return MSV_EQ;
        case '[':
            return MSV_OBRKT;
        case '\\':
            return MSV_BKSLASH;
        case ']':
            return MSV_CBRKT;
        default:
            break;
    }
    m_word.assign(1, static_cast<char>(c));
    while (true) {
        // A word at the limit is cut and handed on unclassified: 300 bytes give an MSV_WORD of
        // 255, and the other 45 are read as a new word.
        if (m_word.size() >= kWordLimit) {
            value.text = NewText(m_word);
            return MSV_WORD;
        }
        const int next = Get();
        if (next == kEnd) break;
        if (IsBlank(next) || IsLineEnd(next) || next == ',' || next == '.' || next == ':' ||
            next == '=' || next == '[' || next == '\\' || next == ']') {
            PushBack(next);
            break;
        }
        m_word += static_cast<char>(next);
    }
    return ClassifyInside(value);
}

// Flag mode decides which table a word is looked up in. A known name passes only its row and an
// "X-" name only its text, so a code of -1 marks an extension for the builder.
int MsvLexer::ClassifyInside(MsvSemantic& value) {
    if (m_word == "vCard") return MSV_VCARD;
    if (m_flagMode) {
        if (StartsWithAsciiIgnoreCase(m_word, "X-")) {
            value.text = NewText(m_word);
            return MSV_FLAG;
        }
        const int flag = FindFlag(m_word);
        if (flag >= 0) {
            value.code = flag;
            return MSV_FLAG;
        }
        m_messages.Report("unknown flag name \"" + m_word + "\"", m_line);
        value.text = NewText(m_word);
        return MSV_WORD;
    }
    const int property = FindMsvProperty(m_word);
    if (property >= 0) {
        value.code = property;
        switch (MsvProperty(property).kind) {
            case MsvPropertyKind::Address:
                return MSV_PROP_A;
            case MsvPropertyKind::Name:
                return MSV_PROP_N;
            case MsvPropertyKind::Organization:
                return MSV_PROP_O;
            case MsvPropertyKind::Agent:
                return MSV_PROP_AGENT;
            case MsvPropertyKind::Plain:
                return MSV_PROP;
        }
    }
    value.text = NewText(m_word);
    return StartsWithAsciiIgnoreCase(m_word, "X-") ? MSV_PROP : MSV_WORD;
}

int MsvLexer::Value(MsvSemantic& value) {
    m_word.clear();
    int ending = 0;
    while (true) {
        const int c = Get();
        if (c == kEnd) break;
        if (IsLineEnd(c)) {
            FinishLineEnd(c);
            ending = MSV_LINESEP;
            break;
        }
        if (c == ';' && m_semicolonMode) {
            ending = MSV_SEMI;
            break;
        }
        if (c == '\\' && !m_binaryMode) {
            // In a part list "\;" is a plain semicolon. A backslash before a line end closes this
            // piece as MSV_BKSLASH, with the line end held. Two backslashes give one; before other
            // bytes the backslash stays and the byte is read again.
            const int next = Get();
            if (next == ';' && m_semicolonMode) {
                m_word += ';';
                continue;
            }
            if (IsLineEnd(next)) {
                FinishLineEnd(next);
                ending = MSV_BKSLASH;
                Hold(MSV_LINESEP);
                break;
            }
            m_word += '\\';
            if (next != '\\') PushBack(next);
            continue;
        }
        m_word += static_cast<char>(c);
    }
    // Blanks are skipped only to recognise the markers. A stored string keeps its leading blanks,
    // and whatever follows a marker in the value is dropped.
    const std::size_t start = m_word.find_first_not_of(" \t");
    const std::string_view trimmed =
        start == std::string::npos ? std::string_view() : std::string_view(m_word).substr(start);
    int token = 0;
    if (trimmed.starts_with("<bindata>")) {
        token = MSV_BBINDATA;
    } else if (trimmed.starts_with("</bindata>")) {
        token = MSV_EBINDATA;
    } else if (!m_word.empty()) {
        value.text = NewText(m_word);
        token = MSV_STRING;
    }
    // An empty value yields only its ending, which is 0 at the end of input.
    if (token == 0) return ending;
    // The token that ended the value comes after it, ahead of anything held already.
    if (m_heldCount > 0) {
        // For "abc\" at a line end, MSV_LINESEP is held already and MSV_BKSLASH goes in front of
        // it, so the parser gets MSV_STRING, MSV_BKSLASH, MSV_LINESEP.
        m_held[1] = m_held[0];
        m_held[0] = ending;
        m_heldCount = 2;
    } else {
        Hold(ending);
    }
    return token;
}

}  // namespace vcard
