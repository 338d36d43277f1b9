/*
 * Counts each reported error but formats and stores only the first three, so a badly broken input
 * cannot pile up messages without bound.
 */
#include "vcard/ReaderMessages.h"

namespace vcard {

bool ReaderMessages::Report(std::string_view message, int line) {
    if (++m_errors > 3) return false;
    std::string text(message);
    text += " at line ";
    text += std::to_string(line);
    m_texts.push_back(std::move(text));
    return true;
}

bool ReaderMessages::ReportParserError(std::string_view message, int line) {
    return Report(message == "memory exhausted" ? "yacc stack overflow" : message, line);
}

}  // namespace vcard
