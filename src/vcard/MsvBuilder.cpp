/*
 * Turns the msv grammar's reductions into card nodes. Tokens and rule results travel as indices
 * into the text table and the part and flag lists, and the Add functions resolve them when a line
 * is stored. Cards pass from m_open through m_closed to an agent value or to m_results, while the
 * grammar holds only raw pointers to them. AppendCard empties the lists, so no list index may be
 * kept across it.
 */
#include "vcard/MsvBuilder.h"

#include "vcard/Base64.h"
#include "vcard/MsvTables.h"
#include "vcard/PdiNames.h"

#include <algorithm>

namespace vcard {
namespace {

// A text is marked for quoted-printable output when it holds a control byte, "=", DEL or
// any byte with the high bit set.
bool NeedsQuotedPrintable(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == '=' || byte >= 0x7F;
    });
}

constexpr std::size_t kMaxOpenCards = 2;

}  // namespace

// Members start in the order the class declares them, not the order written here: the budget must
// exist before the text table, and the texts and messages before the lexer that takes them.
MsvBuilder::MsvBuilder(std::string_view input)
    : m_budget(std::make_shared<CardBudget>(input.size())),
      m_texts(*m_budget),
      m_lexer(input, m_texts, m_messages) {}

void MsvBuilder::ReportError(const char* message) {
    m_messages.ReportParserError(message, m_lexer.Line());
}

void MsvBuilder::ValueModeOn() {
    m_lexer.SetValueMode(true);
    m_lexer.SetFlagMode(false);
}

void MsvBuilder::PartValueModeOn() {
    ValueModeOn();
    m_lexer.SetSemicolonMode(true);
}

void MsvBuilder::PartValueModeOff() {
    m_lexer.SetValueMode(false);
    m_lexer.SetSemicolonMode(false);
}

void MsvBuilder::Recover() {
    // A line dropped in the middle of a part list or of byte data must not leave semicolon
    // or binary mode on for the lines after it.
    m_lexer.SetFlagMode(false);
    m_lexer.SetValueMode(false);
    m_lexer.SetSemicolonMode(false);
    m_lexer.SetBinaryMode(false);
}

bool MsvBuilder::OpenCard() {
    if (m_open.size() >= kMaxOpenCards) return false;
    VCardNode* body = nullptr;
    auto card = VCardObject::CreateWithBody(body);
    card->SetBudget(m_budget);
    m_open.push_back({std::move(card), body});
    m_current = body;
    m_lexer.SetInsideCard(true);
    ValueModeOn();
    return true;
}

// Moves the innermost card to m_closed and answers a raw pointer that serves as the key for Take;
// the card stays owned here. After an agent closes, m_current is the outer card's body again, and
// after the last card it is null.
VCardObject* MsvBuilder::CloseCard() {
    if (m_open.empty()) return nullptr;
    VCardObject* card = m_open.back().card.get();
    m_closed.push_back(std::move(m_open.back().card));
    m_open.pop_back();
    m_current = m_open.empty() ? nullptr : m_open.back().body;
    m_lexer.SetInsideCard(!m_open.empty());
    return card;
}

// Gives up a closed card at most once: its entry is erased, so a second call with the same
// pointer, or a call with null, finds nothing.
std::unique_ptr<VCardObject> MsvBuilder::Take(VCardObject* card) {
    const auto it = std::find_if(m_closed.begin(), m_closed.end(),
                                 [card](const auto& closed) { return closed.get() == card; });
    if (it == m_closed.end()) return nullptr;
    std::unique_ptr<VCardObject> taken = std::move(*it);
    m_closed.erase(it);
    return taken;
}

void MsvBuilder::AppendCard(VCardObject* card) {
    // Only the first card is kept. Once a card is done, the texts and lists of its lines are
    // no longer referred to, so a file of many cards needs the memory of one.
    if (auto taken = Take(card); taken && m_results.empty()) m_results.push_back(std::move(taken));
    m_texts.DropAllButNewest();
    m_partLists.clear();
    m_flagLists.clear();
    // Gives back what ChargeList took since the last card; the sum is then zeroed so that it is
    // not returned twice.
    m_budget->Give(m_listBytes);
    m_listBytes = 0;
}

// The move leaves a null entry in m_results, so a second call answers null.
std::unique_ptr<VCardObject> MsvBuilder::TakeFirstCard() {
    if (m_results.empty()) return nullptr;
    return std::move(m_results.front());
}

std::string_view MsvBuilder::Text(int index) const {
    return index < 0 ? std::string_view() : std::string_view(m_texts[index]);
}

// A rule's text belongs to that rule alone, so a growing text is extended where it stands:
// long continued values and byte data cost linear time.
MsvSemantic MsvBuilder::JoinLines(MsvSemantic first, MsvSemantic next) {
    if (first.text < 0) return LineFeed();
    std::string& joined = m_texts[first.text];
    // A next value without text still adds its line feed: "ab" joined with "cd" gives "ab\ncd",
    // joined with nothing it gives "ab\n".
    joined += '\n';
    joined += Text(next.text);
    return first;
}

MsvSemantic MsvBuilder::LineFeed() { return MsvSemantic{.text = m_texts.Add("\n")}; }

// Grows the first word's text in place, so "A" and "B" become "A.B" under the same index; `path`
// must therefore carry a text.
MsvSemantic MsvBuilder::JoinPath(MsvSemantic path, MsvSemantic word) {
    std::string& joined = m_texts[path.text];
    joined += '.';
    joined += Text(word.text);
    return path;
}

MsvSemantic MsvBuilder::FirstPart(MsvSemantic part) {
    ChargeList(kListBytes);
    // An empty part is stored too, as -1, so that later parts keep their position for AddParts.
    m_partLists.push_back({part.text});
    return MsvSemantic{.list = static_cast<int>(m_partLists.size() - 1)};
}

MsvSemantic MsvBuilder::AddPart(MsvSemantic parts, MsvSemantic part) {
    if (parts.list < 0) return parts;
    ChargeList(kListEntryBytes);
    m_partLists[static_cast<std::size_t>(parts.list)].push_back(part.text);
    return parts;
}

MsvSemantic MsvBuilder::AddFlag(MsvSemantic flags, MsvSemantic flag) {
    ChargeList(kListEntryBytes);
    if (flags.list < 0) {
        ChargeList(kListBytes);
        m_flagLists.emplace_back();
        flags.list = static_cast<int>(m_flagLists.size() - 1);
    }
    // Taken only after a list may have been added, since emplace_back can move the lists and end
    // earlier references.
    FlagList& list = m_flagLists[static_cast<std::size_t>(flags.list)];
    if (flag.code >= 0) {
        list.known.push_back(flag.code);
    } else {
        list.extensions.push_back(flag.text);
    }
    return flags;
}

// A line without a group gets a new node on each call, so callers ask only once they have
// something to store, and keep the node for the rest of the line.
VCardNode* MsvBuilder::TargetNode(int groups) {
    if (groups < 0) return &m_current->AddPart(nullptr);
    if (!FitsGroupLimits(Text(groups))) return nullptr;
    return &m_current->GroupNode(Text(groups));
}

bool MsvBuilder::HasFlag(int flags, std::string_view name) const {
    if (flags < 0) return false;
    const FlagList& list = m_flagLists[static_cast<std::size_t>(flags)];
    return std::any_of(list.known.begin(), list.known.end(),
                       [name](int row) { return FlagName(row) == name; });
}

void MsvBuilder::AddFlags(VCardNode& node, int flags) {
    if (flags < 0) return;
    const FlagList& list = m_flagLists[static_cast<std::size_t>(flags)];
    for (const int row : list.known) node.AddFlag(FlagName(row), true);
    for (const int text : list.extensions) node.AddFlag(Text(text), false);
}

// Chooses between byte data and text. LOGO and PHOTO need both BASE64 and GIF, or the line is
// dropped. SOUND with BASE64 needs WAVE, and without BASE64 it is stored as text. KEY and
// extension names with BASE64 become octets. Other names keep their text even when flagged BASE64.
void MsvBuilder::AddProperty(MsvSemantic groups, MsvSemantic property, MsvSemantic flags,
                             MsvSemantic value) {
    const std::string_view text = Text(value.text);
    if (text.empty() || !m_current) return;
    const bool extension = property.code < 0;
    const std::string_view name = extension ? Text(property.text) : MsvProperty(property.code).name;
    const bool base64 = HasFlag(flags.list, pdi::kBase64);

    ValueType bytesType = ValueType::Null;
    if (name == pdi::kLogo || name == pdi::kPhoto) {
        if (!base64 || !HasFlag(flags.list, pdi::kGif)) return;
        bytesType = ValueType::Gif;
    } else if (name == pdi::kSound && base64) {
        if (!HasFlag(flags.list, pdi::kWave)) return;
        bytesType = ValueType::Wav;
    } else if ((name == pdi::kKey || extension) && base64) {
        bytesType = ValueType::Octets;
    }

    if (bytesType != ValueType::Null) {
        auto bytes = DecodeBase64(text);
        // Data that does not decode drops the line; nothing of it is stored.
        if (!bytes) return;
        VCardNode* target = TargetNode(groups.text);
        if (!target) return;
        VCardNode& node = *target;
        VCardValue data(bytesType, std::move(*bytes));
        node.AddNamed(name, !extension, std::move(data));
        AddFlags(node, flags.list);
        return;
    }

    VCardNode* target = TargetNode(groups.text);
    if (!target) return;
    VCardNode& node = *target;
    node.AddTextFromBytes(name, !extension, text);
    AddFlags(node, flags.list);
    if (extension || NeedsQuotedPrintable(text)) node.AddFlag(pdi::kQp, true);
}

void MsvBuilder::AddParts(MsvSemantic groups, MsvSemantic property, MsvSemantic flags,
                          MsvSemantic parts) {
    if (parts.list < 0 || !m_current) return;
    // Checked ahead of the loop because the node is made at the first filled part and used there
    // without a null test.
    if (groups.text >= 0 && !FitsGroupLimits(Text(groups.text))) return;
    const auto names = MsvParts(MsvProperty(property.code).kind);
    const std::vector<int>& texts = m_partLists[static_cast<std::size_t>(parts.list)];
    VCardNode* node = nullptr;
    bool quoted = false;
    // Parts pair with names by position, and those beyond the last name are dropped. For N, the
    // parts "Doe", empty and "Q" set F and ADDN and skip G. A list of empty parts makes no node.
    for (std::size_t i = 0; i < texts.size() && i < names.size(); ++i) {
        const std::string_view text = Text(texts[i]);
        if (text.empty()) continue;
        if (!node) node = TargetNode(groups.text);
        node->AddTextFromBytes(names[i], true, text);
        quoted = quoted || NeedsQuotedPrintable(text);
    }
    if (!node) return;
    AddFlags(*node, flags.list);
    if (quoted) node->AddFlag(pdi::kQp, true);
}

// The agent is closed by now, so m_current is the outer card's body. Take comes first: when no
// node can be had, the agent is deleted on return.
void MsvBuilder::AddAgent(MsvSemantic groups, MsvSemantic flags, VCardObject* card) {
    std::unique_ptr<VCardObject> agent = Take(card);
    if (!agent || !m_current) return;
    VCardNode* node = TargetNode(groups.text);
    if (!node) return;
    node->AddFixed(pdi::kAgent, VCardValue(std::move(agent)));
    AddFlags(*node, flags.list);
}

}  // namespace vcard
