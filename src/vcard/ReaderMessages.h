#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// The errors of one parse: every error is counted, the first three are kept formatted as
// "<message> at line <n>".
class ReaderMessages {
  public:
    // Answers true when the error is among the first three (and so was kept).
    bool Report(std::string_view message, int line);
    // The same for an error of a grammar's parser, whose own word for a full stack is given
    // in the reader's terms.
    bool ReportParserError(std::string_view message, int line);

    int ErrorCount() const { return m_errors; }
    const std::vector<std::string>& Texts() const { return m_texts; }

  private:
    int m_errors = 0;
    std::vector<std::string> m_texts;
};

}  // namespace vcard
