#include "vcard/MimeLexer.h"

#include "MimeGrammar.hpp"
#include "vcard/MimeBytes.h"
#include "vcard/MimeTables.h"
#include "vcard/MsvTables.h"

#include <array>
#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcard {
namespace {

bool IsBase64Byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

// Bytes that end a parameter's scan: the quote, line ends, ";" and ":".
constexpr auto kParameterStops = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : {'"', '\r', '\n', ';', ':'}) stops[c] = true;
    return stops;
}();

// Bytes that end a name or a group at the start of a line: ".", ";", ":" and line ends.
constexpr auto kNameStops = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : {'.', ';', ':', '\r', '\n'}) stops[c] = true;
    return stops;
}();

// The first byte of kParameterStops in [from, end), or end, sixteen bytes at a time.
const char* FindParameterStop(const char* from, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i colon = _mm_set1_epi8(':');
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, lineFeed)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, carriageReturn),
                                      _mm_cmpeq_epi8(block, semicolon)),
                         _mm_cmpeq_epi8(block, colon)));
        const int mask = _mm_movemask_epi8(found);
        if (mask) return from + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (from < end && !kParameterStops[static_cast<unsigned char>(*from)]) ++from;
    return from;
}

// The parameter that switches a value's encoding, as written ("ENCODING=..." or bare).
std::string_view EncodingOf(std::string_view parameter) {
    parameter = Trim(parameter);
    if (StartsWithAsciiIgnoreCase(parameter, "ENCODING=")) return Trim(parameter.substr(9));
    return parameter;
}

// A token's value is written in the two halves that the parser copies, sixteen bytes at a
// time, as soon as the lexer returns: a value written field by field makes each of those
// loads wait until the stores are done (they cannot be forwarded to it), once for every token.
void EmitText(MimeSemantic& value, const char* text, std::size_t size) {
#if defined(__SSE2__)
    static_assert(sizeof(MimeSemantic) == 32 && offsetof(MimeSemantic, size) == 8 &&
                  offsetof(MimeSemantic, code) == 16 && offsetof(MimeSemantic, card) == 24);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(&value),
        _mm_set_epi64x(static_cast<long long>(size), reinterpret_cast<long long>(text)));
#else
    value.text = text;
    value.size = size;
#endif
}

// The other half: the table row, and no card.
void EmitCode(MimeSemantic& value, int code) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&value) + 1,
                     _mm_set_epi64x(0, static_cast<long long>(code)));
#else
    value.code = code;
    value.card = nullptr;
#endif
}

// Writes the whole value of a token and answers its kind.
int Emit(MimeSemantic& value, int kind, const char* text = nullptr, std::size_t size = 0) {
    EmitText(value, text, size);
    EmitCode(value, -1);
    return kind;
}

int Emit(MimeSemantic& value, int kind, std::string_view text) {
    return Emit(value, kind, text.data(), text.size());
}

}  // namespace

inline void MimeLexer::TakeLineEnd() {
    m_position = SkipLineEnd(m_position);
    ++m_line;
}

inline std::size_t MimeLexer::LineEndFrom(std::size_t from) const {
    if (from >= m_input.size()) return m_input.size();
    const char* data = m_input.data();
    return static_cast<std::size_t>(FindEither(data + from, data + m_input.size(), '\n', '\r') -
                                    data);
}

inline std::size_t MimeLexer::SkipLineEnd(std::size_t at) const {
    if (at >= m_input.size()) return at;
    const char first = m_input[at++];
    if (at < m_input.size() && IsLineEndByte(m_input[at]) && m_input[at] != first) ++at;
    return at;
}

bool MimeLexer::IsCardLine(std::size_t end, std::string_view keyword) const {
    // "BEGIN:VCARD" or "END:VCARD" in any case, blanks around allowed.
    std::string_view line = Trim(m_input.substr(m_position, end - m_position));
    if (!StartsWithAsciiIgnoreCase(line, keyword)) return false;
    line = Trim(line.substr(keyword.size()));
    if (line.empty() || line.front() != ':') return false;
    return EqualsAsciiIgnoreCase(Trim(line.substr(1)), "VCARD");
}

int MimeLexer::Next(MimeSemantic& value) {
    if (!m_insideCard) return Outside(value);
    switch (m_phase) {
        case Phase::LineStart:
            return LineStart(value);
        case Phase::Parameters:
            return Parameter(value);
        case Phase::LineEnd:
            break;
    }
    // The value or card line has been read up to its line end.
    if (AtEnd()) return Emit(value, 0);
    TakeLineEnd();
    m_phase = Phase::LineStart;
    return Emit(value, MIME_LINESEP);
}

int MimeLexer::Outside(MimeSemantic& value) {
    while (!AtEnd() && IsBlank(Peek())) ++m_position;
    if (AtEnd()) return Emit(value, 0);
    if (AtLineEnd()) {
        TakeLineEnd();
        m_atLineStart = true;
        return Emit(value, MIME_NEWLINE);
    }
    if (m_atLineStart && (Peek() == 'B' || Peek() == 'b') &&
        IsCardLine(LineEndFrom(m_position), "BEGIN")) {
        m_position = LineEndFrom(m_position);
        m_phase = Phase::LineEnd;
        m_atLineStart = false;
        return Emit(value, MIME_BEGIN_VCARD);
    }
    m_atLineStart = false;
    const std::size_t start = m_position;
    while (!AtEnd() && !IsBlank(Peek()) && !AtLineEnd()) ++m_position;
    return Emit(value, MIME_WORD, m_input.data() + start, m_position - start);
}

int MimeLexer::LineStart(MimeSemantic& value) {
    if (AtEnd()) return Emit(value, 0);
    if (AtLineEnd()) {
        TakeLineEnd();
        return Emit(value, MIME_LINESEP);
    }
    while (!AtEnd() && IsBlank(Peek())) ++m_position;
    // The keyword is looked at before the line's end is sought: most lines are not card lines.
    const std::string_view rest = m_input.substr(m_position);
    const bool begin = StartsWithAsciiIgnoreCase(rest, "BEGIN");
    if (begin || StartsWithAsciiIgnoreCase(rest, "END")) {
        const std::size_t lineEnd = LineEndFrom(m_position);
        if (IsCardLine(lineEnd, begin ? "BEGIN" : "END")) {
            m_position = lineEnd;
            m_phase = Phase::LineEnd;
            return Emit(value, begin ? MIME_BEGIN_VCARD : MIME_END_VCARD);
        }
    }
    const std::size_t start = m_position;
    while (!AtEnd() && !kNameStops[static_cast<unsigned char>(Peek())]) ++m_position;
    const std::string_view word = Trim(m_input.substr(start, m_position - start));
    if (!AtEnd() && Peek() == '.') {
        ++m_position;
        return Emit(value, MIME_GROUP, word);
    }
    m_phase = Phase::Parameters;
    m_quotedPrintable = false;
    m_base64 = false;
    // The text half goes first, while the word is at hand: kept across the lookup, it would
    // be read back in one load from the two stores that kept it, which cannot be forwarded.
    EmitText(value, word.data(), word.size());
    const int row = FindMimeProperty(word);
    EmitCode(value, row);
    if (row < 0) return MIME_WORD;
    return MimeProperty(row).kind == MimePropertyKind::Agent ? MIME_PROP_AGENT : MIME_PROPNAME;
}

inline bool MimeLexer::IsFoldAt(std::size_t at) const {
    const std::size_t next = SkipLineEnd(at);
    return next < m_input.size() && IsBlank(m_input[next]);
}

std::string_view MimeLexer::JoinFolds(std::string_view text) {
    std::string& joined = m_joinedParameters.emplace_back();
    joined.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!IsLineEndByte(c)) {
            joined += c;
            continue;
        }
        // The line end and the one blank after it go, as in a folded value.
        if (i + 1 < text.size() && IsLineEndByte(text[i + 1]) && text[i + 1] != c) ++i;
        if (i + 1 < text.size() && IsBlank(text[i + 1])) ++i;
    }
    return joined;
}

int MimeLexer::Parameter(MimeSemantic& value) {
    // A fold between the name, the parameters and the ":" is passed over.
    while (AtLineEnd() && IsFoldAt(m_position)) {
        m_position = SkipLineEnd(m_position);
        ++m_line;
        while (!AtEnd() && IsBlank(Peek())) ++m_position;
    }
    if (AtEnd()) return Emit(value, 0);
    if (AtLineEnd()) {
        TakeLineEnd();
        m_phase = Phase::LineStart;
        return Emit(value, MIME_LINESEP);
    }
    if (Peek() == ':') {
        ++m_position;
        return Value(value);
    }
    // A ";" starts a parameter; a quoted text may hold ";" and ":", and a fold may run it on
    // over the next line.
    if (Peek() == ';') ++m_position;
    const std::size_t start = m_position;
    const char* data = m_input.data();
    const std::size_t size = m_input.size();
    bool quoted = false;
    bool folded = false;
    while (m_position < size) {
        m_position =
            static_cast<std::size_t>(FindParameterStop(data + m_position, data + size) - data);
        if (m_position >= size) break;
        const char c = data[m_position];
        if (c == '"') {
            quoted = !quoted;
            ++m_position;
            continue;
        }
        if (IsLineEndByte(c)) {
            if (!IsFoldAt(m_position)) break;
            m_position = SkipLineEnd(m_position);
            ++m_line;
            folded = true;
            continue;
        }
        if (!quoted) break;
        ++m_position;
    }
    std::string_view parameter = m_input.substr(start, m_position - start);
    if (folded) parameter = JoinFolds(parameter);
    // Only a parameter that begins like ENCODING=, QUOTED-PRINTABLE, BASE64 or B can switch
    // the encoding.
    std::size_t first = 0;
    while (first < parameter.size() && IsBlank(parameter[first])) ++first;
    const char initial = first < parameter.size() ? static_cast<char>(parameter[first] | 0x20) : 0;
    const std::string_view encoding =
        initial == 'e' || initial == 'q' || initial == 'b' ? EncodingOf(parameter) : "";
    if (!encoding.empty()) {
        const char first = static_cast<char>(encoding.front() | 0x20);
        if (first == 'q' && EqualsAsciiIgnoreCase(encoding, "QUOTED-PRINTABLE")) {
            m_quotedPrintable = true;
        } else if (first == 'b' && IsBase64Encoding(encoding)) {
            m_base64 = true;
        }
    }
    return Emit(value, MIME_PARAM, parameter);
}

int MimeLexer::Value(MimeSemantic& value) {
    const std::size_t start = m_position;
    std::size_t end = LineEndFrom(m_position);
    int lines = 0;
    while (end < m_input.size()) {
        std::size_t next = SkipLineEnd(end);
        // Some phones end the lines of folded base64 data with CR CR LF: one line end there.
        if (m_base64 && m_input[end] == '\r' && next == end + 1 && next + 1 < m_input.size() &&
            m_input[next] == '\r' && m_input[next + 1] == '\n') {
            next += 2;
        }
        bool continues = false;
        if (m_quotedPrintable && end > start && m_input[end - 1] == '=') {
            continues = true;  // soft line break
        } else if (next < m_input.size() && IsBlank(m_input[next])) {
            continues = true;  // folded line
        } else if (m_base64 && next < m_input.size()) {
            // Base64 data of vCard 2.1 runs on over lines of its alphabet until a blank line.
            const std::size_t nextEnd = LineEndFrom(next);
            continues = nextEnd > next;
            for (std::size_t i = next; continues && i < nextEnd; ++i) {
                continues = IsBase64Byte(m_input[i]);
            }
        }
        if (!continues) break;
        ++lines;
        end = LineEndFrom(next);
    }
    m_line += lines;
    m_valueSpansLines = lines > 0;
    m_position = end;
    m_phase = Phase::LineEnd;
    return Emit(value, MIME_VALUE, m_input.data() + start, end - start);
}

}  // namespace vcard
