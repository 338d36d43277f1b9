#pragma once

#include "vcard/CardBudget.h"
#include "vcard/MimeLexer.h"
#include "vcard/MimeReader.h"
#include "vcard/MimeSemantic.h"
#include "vcard/ReaderMessages.h"
#include "vcard/VCardObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// What the mime grammar's actions do: it owns the lexer, keeps the line being read (its
// groups and parameters as views into the buffer), decodes values and builds the cards.
class MimeBuilder {
  public:
    // With `keepAll` off only the first completed card is kept: the cards after it are read
    // and checked but not built, as the caller of ParseMime would delete them unseen. With
    // `take` set, each completed top-level card goes to it at once instead of being kept.
    MimeBuilder(std::string_view input, bool keepAll, const CardHandler* take = nullptr);

    // Each property line of the first top-level card also goes to `lines` (when not null).
    void SetLineHandler(const MimeLineHandler* lines) { m_lines = lines; }

    MimeLexer& Lexer() { return m_lexer; }
    ReaderMessages& Messages() { return m_messages; }
    // Counts the error and shows the first three of the parse in message boxes.
    void ReportError(const char* message);

    void OpenCard();
    VCardObject* CloseCard();
    void AppendCard(VCardObject* card);
    std::vector<std::unique_ptr<VCardObject>> TakeCards() { return std::move(m_results); }

    void StartLine();
    void AddGroup(MimeSemantic group) {
        ChargeLine();
        m_groups.emplace_back(group.text, group.size);
    }
    void AddParameter(MimeSemantic parameter) {
        ChargeLine();
        m_parameters.emplace_back(parameter.text, parameter.size);
    }
    void AddProperty(MimeSemantic property, MimeSemantic value);
    // An AGENT line keeps its groups and parameters while the nested card is read.
    void HoldAgentLine();
    void AddAgent(VCardObject* card);

  private:
    struct Line {
        std::vector<std::string_view> groups;
        std::vector<std::string_view> parameters;
    };
    struct OpenCardEntry {
        // Null for a card that is read but not built.
        std::unique_ptr<VCardObject> card;
        VCardNode* body;
        // vCard 3.0 and 4.0 escape their texts and drop the blank of a folded line.
        bool escapedText;
    };

    // The value's text with folds and soft line breaks undone and quoted-printable decoded.
    std::string_view Unfold(std::string_view raw, bool quotedPrintable);
    // The text with its escapes undone (a view of it when it has none).
    std::string_view Unescaped(std::string_view text);
    // The node a line's data goes to; null when its group path is too long. A new node for
    // a line without groups gets room for `dataProperties` and the line's parameters.
    VCardNode* TargetNode(const std::vector<std::string_view>& groups, std::size_t dataProperties);
    void AddParameters(VCardNode& node, const std::vector<std::string_view>& parameters,
                       bool quotedPrintable);
    void AddText(VCardNode& node, std::string_view name, bool extension, std::string_view text);
    void SetBodyText(std::string_view name, std::string_view text);
    bool EscapedText() const { return !m_open.empty() && m_open.back().escapedText; }
    // A line's groups and parameters are held until the next line starts; a single line of a
    // great many is counted against the budget, with room for the lists' growth (the old and
    // the new list at once).
    void ChargeLine() {
        constexpr std::size_t kEntryBytes = 3 * sizeof(std::string_view);
        m_budget->Take(kEntryBytes);
        m_lineBytes += kEntryBytes;
    }
    // The closed card `card`, taken out of the closed ones; null when it is not among them.
    std::unique_ptr<VCardObject> Take(VCardObject* card);

    ReaderMessages m_messages;
    MimeLexer m_lexer;
    // What this read's cards may take together.
    std::shared_ptr<CardBudget> m_budget;
    std::size_t m_lineBytes = 0;
    std::vector<std::string_view> m_groups;
    std::vector<std::string_view> m_parameters;
    std::vector<Line> m_heldAgentLines;
    std::vector<OpenCardEntry> m_open;
    std::vector<std::unique_ptr<VCardObject>> m_closed;
    std::vector<std::unique_ptr<VCardObject>> m_results;
    std::string m_text;
    std::string m_part;
    std::string m_path;
    // The arena and body sizes of the last card built, taken for the next.
    std::size_t m_arenaBytes = VCardObject::kDefaultArenaBytes;
    std::size_t m_bodyProperties = 4;
    const CardHandler* m_take;
    const MimeLineHandler* m_lines = nullptr;
    bool m_keepAll;
    bool m_topLevelCardClosed = false;
};

}  // namespace vcard
