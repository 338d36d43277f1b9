/*
 * Turns the Exec line of a desktop entry into a command line with %1 for the target, and converts
 * between such lines and word lists. CommandFromExec replaces field codes first, splits the result
 * into words, checks the program word and joins the words again with fresh quoting. An open quote
 * makes the split, and so the whole conversion, fail.
 */
#include "platform/shell/CommandLine.h"

namespace platform::shell {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Stands for the target's field code until the words are split; no Exec line holds it.
constexpr char kTarget = '\x01';

}  // namespace

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (IsBlank(c)) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the quote is examined, so that "" yields an empty word instead of none.
        inWord = true;
        if (c != '"') {
            word += c;
            continue;
        }
        for (++i;; ++i) {
            if (i >= line.size()) return std::nullopt;
            const char q = line[i];
            if (q == '"') break;
            if (q == '\\' && i + 1 < line.size()) {
                const char next = line[i + 1];
                if (next == '"' || next == '`' || next == '$' || next == '\\') {
                    word += next;
                    ++i;
                    continue;
                }
            }
            word += q;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::string JoinCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        // Backslash, $ and ` alone need no quotes, since the splitter takes them literally outside
        // quotes.
        const bool quote = word.empty() || word.find_first_of(" \t\n\"") != std::string::npos;
        if (!quote) {
            line += word;
            continue;
        }
        line += '"';
        for (const char c : word) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

std::optional<std::string> CommandFromExec(std::string_view exec) {
    std::string expanded;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // The pair is copied whole so that an escaped quote does not flip the quoted state.
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            expanded += c;
            expanded += exec[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (quoted || c != '%') {
            expanded += c;
            continue;
        }
        // A lone % at the end gives '\0' and is dropped like an unknown code.
        const char code = i + 1 < exec.size() ? exec[++i] : '\0';
        if (code == '%') {
            expanded += '%';
        } else if (code == 'u' || code == 'U' || code == 'f' || code == 'F') {
            expanded += kTarget;
        }
    }
    auto words = SplitCommandLine(expanded);
    // The program word must be known without the target, so a line such as "%f --open" gives
    // nothing.
    if (!words || words->empty() || words->front().empty() ||
        words->front().find(kTarget) != std::string::npos) {
        return std::nullopt;
    }
    for (std::string& word : *words) {
        // For app %i "a b" %U the words are app, a b and the marker, which join as app "a b" %1.
        for (std::size_t at; (at = word.find(kTarget)) != std::string::npos;)
            word.replace(at, 1, "%1");
    }
    return JoinCommandLine(*words);
}

}  // namespace platform::shell
