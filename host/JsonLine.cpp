/*
 * Builds a JSON object as text in m_text, which starts as the opening brace. Text, Bool and Number
 * call Key for the comma and the quoted name, append the value and return the object for chaining;
 * Finish returns a copy with the closing brace. A key given twice is written twice.
 */
#include "JsonLine.h"

#include "platform/text/Utf8.h"

#include <cstdio>

std::string JsonLine::Quote(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // The sequence the byte would begin; anything but a well-formed one is replaced.
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            const std::string_view sequence = text.substr(i, length);
            // Near the end of the text substr returns fewer bytes than asked for, so a lone 0xC3
            // in last place has size 1 against length 2 and is replaced.
            if (sequence.size() == length && platform::text::IsValidUtf8(sequence)) {
                out.append(sequence);
                i += length;
            } else {
                out += "\\ufffd";
                ++i;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    return out + "\"";
}

void JsonLine::Key(std::string_view key) {
    // A length of 1 means only the brace is there, so the first field gets no comma.
    if (m_text.size() > 1) m_text += ',';
    m_text += Quote(key) + ":";
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
    Key(key);
    m_text += Quote(value);
    return *this;
}

JsonLine& JsonLine::Bool(std::string_view key, bool value) {
    Key(key);
    m_text += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::Number(std::string_view key, std::int64_t value) {
    Key(key);
    m_text += std::to_string(value);
    return *this;
}
