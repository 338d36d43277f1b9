#pragma once

#include "vcard/CardBudget.h"
#include "vcard/MsvLexer.h"
#include "vcard/MsvSemantic.h"
#include "vcard/ReaderMessages.h"
#include "vcard/VCardObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// What the msv grammar's actions do: it owns the lexer, switches its modes, keeps the texts
// and lists the rules pass on, and builds the cards.
class MsvBuilder {
  public:
    explicit MsvBuilder(std::string_view input);

    MsvLexer& Lexer() { return m_lexer; }
    ReaderMessages& Messages() { return m_messages; }
    void ReportError(const char* message);

    // Mode switches of the marker rules and reductions.
    void ValueModeOn();
    void PartValueModeOn();
    void ValueModeOff() { m_lexer.SetValueMode(false); }
    void PartValueModeOff();
    void FlagModeOn() { m_lexer.SetFlagMode(true); }
    void BinaryMode(bool on) { m_lexer.SetBinaryMode(on); }
    void Recover();

    // Cards: false when a third card would be open at once.
    bool OpenCard();
    VCardObject* CloseCard();
    void AppendCard(VCardObject* card);
    // The first completed top-level card; the others are deleted as they are appended.
    std::unique_ptr<VCardObject> TakeFirstCard();

    // Values that the rules pass on.
    MsvSemantic JoinLines(MsvSemantic first, MsvSemantic next);
    MsvSemantic LineFeed();
    MsvSemantic JoinPath(MsvSemantic path, MsvSemantic word);
    MsvSemantic FirstPart(MsvSemantic part);
    MsvSemantic AddPart(MsvSemantic parts, MsvSemantic part);
    MsvSemantic AddFlag(MsvSemantic flags, MsvSemantic flag);

    // The stores of the property rules.
    void AddProperty(MsvSemantic groups, MsvSemantic property, MsvSemantic flags,
                     MsvSemantic value);
    void AddParts(MsvSemantic groups, MsvSemantic property, MsvSemantic flags, MsvSemantic parts);
    void AddAgent(MsvSemantic groups, MsvSemantic flags, VCardObject* card);

  private:
    struct FlagList {
        std::vector<int> known;
        std::vector<int> extensions;
    };

    std::string_view Text(int index) const;
    // The node a line's data goes to; null when its group path is too long.
    VCardNode* TargetNode(int groups);
    bool HasFlag(int flags, std::string_view name) const;
    void AddFlags(VCardNode& node, int flags);
    std::unique_ptr<VCardObject> Take(VCardObject* card);
    void ChargeList(std::size_t bytes) {
        m_budget->Take(bytes);
        m_listBytes += bytes;
    }

    // The part and flag lists live as long as the read; what they hold, with room for their
    // growth, is counted against the budget.
    static constexpr std::size_t kListBytes = sizeof(FlagList) + 32;
    static constexpr std::size_t kListEntryBytes = 2 * sizeof(int);
    // What this read's cards and texts may take; declared before the tables that use it.
    std::shared_ptr<CardBudget> m_budget;
    MsvTextTable m_texts;
    std::vector<FlagList> m_flagLists;
    std::vector<std::vector<int>> m_partLists;
    std::size_t m_listBytes = 0;
    ReaderMessages m_messages;
    MsvLexer m_lexer;

    struct OpenCardEntry {
        std::unique_ptr<VCardObject> card;
        VCardNode* body;
    };
    std::vector<OpenCardEntry> m_open;
    VCardNode* m_current = nullptr;
    std::vector<std::unique_ptr<VCardObject>> m_closed;
    std::vector<std::unique_ptr<VCardObject>> m_results;
};

}  // namespace vcard
