#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One JSON object written field by field, for the host's line-per-event output.
class JsonLine {
  public:
    JsonLine& Text(std::string_view key, std::string_view value);
    JsonLine& Bool(std::string_view key, bool value);
    JsonLine& Number(std::string_view key, std::int64_t value);
    std::string Finish() const { return m_text + "}"; }

    // A JSON string literal: quotes, backslashes and control characters escaped; bytes that are
    // not valid UTF-8 become U+FFFD so the line stays valid JSON.
    static std::string Quote(std::string_view text);

  private:
    void Key(std::string_view key);
    std::string m_text = "{";
};
