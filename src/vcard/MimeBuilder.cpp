/*
 * Builds card trees from the property lines of the input. OpenCard puts a card on a stack,
 * AddProperty fills the innermost one, and CloseCard moves it to a list of closed cards, from
 * which AppendCard hands it on or AddAgent puts it into the card around it. StartLine must run
 * before a line's groups and parameters are gathered, since AddProperty and HoldAgentLine read
 * them from shared lists. The cards and the lines passed to a handler draw on one memory budget.
 */
#include "vcard/MimeBuilder.h"

#include "platform/messagebox/MessageBox.h"
#include "resources/StringTable.h"
#include "vcard/Base64.h"
#include "vcard/MimeBytes.h"
#include "vcard/MimeReader.h"
#include "vcard/MimeTables.h"
#include "vcard/MimeText.h"
#include "vcard/MsvTables.h"
#include "vcard/PdiNames.h"
#include "vcard/VCardText.h"

#include <algorithm>

namespace vcard {
namespace {

// A card far larger than the others does not make the next one start with as much room.
constexpr std::size_t kLargestFirstArenaBlock = 16 * 1024;

// Takes off one pair of quotes, and only when both are present. The size check keeps a text that
// is a single quote character from counting as a pair.
std::string_view Unquote(std::string_view text) {
    text = Trim(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

// The type follows from the property's name alone. Null means that the property does not hold raw
// bytes; AddProperty then decodes the base64 and treats the result as text.
ValueType BytesTypeOf(std::string_view name, bool extension) {
    if (extension || name == pdi::kKey) return ValueType::Octets;
    if (name == pdi::kPhoto || name == pdi::kLogo) return ValueType::Gif;
    if (name == pdi::kSound) return ValueType::Wav;
    return ValueType::Null;
}

// The fixed name of the PREF flag.
constexpr std::string_view kPrefFlag = VCARD_PDI("PREF");

struct Parameter {
    std::string_view name;
    std::string_view value;
    bool bare;
};

// Splits at the first equals sign, so later ones stay in the value. A word without one counts as a
// TYPE value: "HOME" gives the name TYPE, the value HOME and the bare mark.
Parameter SplitParameter(std::string_view text) {
    text = Trim(text);
    const std::size_t equals = FindByte(text, '=');
    if (equals == std::string_view::npos) return {"TYPE", text, true};
    return {Trim(text.substr(0, equals)), Unquote(text.substr(equals + 1)), false};
}

}  // namespace

MimeBuilder::MimeBuilder(std::string_view input, bool keepAll, const CardHandler* take)
    : m_lexer(input),
      m_budget(std::make_shared<CardBudget>(input.size())),
      m_take(take),
      m_keepAll(keepAll) {}

void MimeBuilder::ReportError(const char* message) {
    if (m_messages.ReportParserError(message, m_lexer.Line())) {
        platform::ShowMessageBox(m_messages.Texts().back(),
                                 resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                                 platform::MB_OK);
    }
}

void MimeBuilder::OpenCard() {
    // When only the first card is wanted, the cards after it are read and checked but not
    // built: they would be deleted unseen.
    const bool build =
        m_keepAll || (!m_topLevelCardClosed && (m_open.empty() || m_open.back().card));
    m_lexer.SetInsideCard(true);
    // A skipped card still takes its place on the stack, so that its end is matched with its
    // start. Its null card makes AddProperty ignore its lines and, through the test above, keeps a
    // card nested in it from being built.
    if (!build) {
        m_open.push_back({nullptr, nullptr, false});
        return;
    }
    VCardNode* body = nullptr;
    auto card = VCardObject::CreateWithBody(body, m_arenaBytes, m_bodyProperties);
    card->SetBudget(m_budget);
    m_open.push_back({std::move(card), body, false});
}

// Ends the innermost card. The pointer returned does not own it: m_closed does, until Take claims
// it. Null means that no card was open or that this one was skipped.
VCardObject* MimeBuilder::CloseCard() {
    if (m_open.empty()) return nullptr;
    VCardObject* card = m_open.back().card.get();
    if (card) {
        // The cards of one file tend to look alike: the next one gets the room this one took,
        // with a little to spare, so that it is built in one block.
        const std::size_t used = card->ArenaBytesUsed();
        // A card that used 3200 bytes asks for 3200 + 100 + 64 = 3364 for the next one.
        m_arenaBytes = std::min(used + used / 32 + 64, kLargestFirstArenaBlock);
        m_bodyProperties = m_open.back().body->Properties().size();
        m_closed.push_back(std::move(m_open.back().card));
    }
    m_open.pop_back();
    m_lexer.SetInsideCard(!m_open.empty());
    // Left set from the end of the first outermost card on. It stops the building of later cards
    // unless all are kept, and the passing of lines to the line handler.
    if (m_open.empty()) m_topLevelCardClosed = true;
    return card;
}

// Looks the card up by its address without reading through the pointer, so null or a card already
// taken simply gives null.
std::unique_ptr<VCardObject> MimeBuilder::Take(VCardObject* card) {
    const auto it = std::find_if(m_closed.begin(), m_closed.end(),
                                 [card](const auto& closed) { return closed.get() == card; });
    if (it == m_closed.end()) return nullptr;
    std::unique_ptr<VCardObject> taken = std::move(*it);
    m_closed.erase(it);
    return taken;
}

// The card handler comes first, and then nothing is stored in m_results. Without a handler, and
// unless all cards are kept, only the first result stays; a card turned away is deleted on return.
void MimeBuilder::AppendCard(VCardObject* card) {
    std::unique_ptr<VCardObject> done = Take(card);
    if (!done) return;
    if (m_take) {
        (*m_take)(std::move(done));
    } else if (m_keepAll || m_results.empty()) {
        m_results.push_back(std::move(done));
    }
}

void MimeBuilder::StartLine() {
    m_groups.clear();
    m_parameters.clear();
    // The former line's bytes go back to the budget as its lists are emptied. The count is then
    // zeroed so that they are not given back twice.
    m_budget->Give(m_lineBytes);
    m_lineBytes = 0;
}

// Returns the raw value itself, without a copy, when it sits on one line and has no
// quoted-printable escapes. Otherwise m_text serves as the buffer, so the result must be used up
// before m_text is written again.
std::string_view MimeBuilder::Unfold(std::string_view raw, bool quotedPrintable) {
    const bool plain = !m_lexer.ValueSpansLines() &&
                       (!quotedPrintable || FindByte(raw, '=') == std::string_view::npos);
    if (plain) return raw;
    return UnfoldValue(raw, quotedPrintable, EscapedText(), m_text);
}

// Without groups each line makes a node of its own; the groups "A" and "B" are joined into the
// path "A.B" and lead to a group node. Null means that the path breaks the group limits, and the
// callers then drop the line. The innermost open card must be one that is being built, as its body
// is used unchecked.
VCardNode* MimeBuilder::TargetNode(const std::vector<std::string_view>& groups,
                                   std::size_t dataProperties) {
    VCardNode& body = *m_open.back().body;
    // A line of its own gets room for PartObj, its data and one flag or text for each
    // parameter (the one that asks for quoted-printable gives QP); a TYPE list of several
    // flags makes the list grow.
    if (groups.empty()) return &body.AddPart(nullptr, 1 + dataProperties + m_parameters.size());
    m_path.clear();
    for (const std::string_view group : groups) {
        if (!m_path.empty()) m_path += '.';
        m_path += group;
    }
    if (!FitsGroupLimits(m_path)) return nullptr;
    return &body.GroupNode(m_path);
}

// Turns a line's parameters into flags and texts on its node. Names and TYPE words that are not
// recognised are passed over. CHARSET and LANGUAGE are written after the loop, so of several the
// last one counts. The quoted-printable flag comes from the caller, as the ENCODING parameter adds
// only the base64 flag here.
void MimeBuilder::AddParameters(VCardNode& node, const std::vector<std::string_view>& parameters,
                                bool quotedPrintable) {
    std::string_view charset;
    std::string_view language;
    for (const std::string_view text : parameters) {
        const Parameter parameter = SplitParameter(text);
        const std::string_view name = parameter.name;
        // The names are told apart by their length first.
        const bool type =
            parameter.bare || (name.size() == 4 && EqualsAsciiIgnoreCase(name, "TYPE"));
        if (type) {
            // TYPE=a,b and bare type words: known flags by their names, "X-" ones as written.
            std::string_view list = parameter.value;
            while (true) {
                // "HOME,X-A" gives HOME and then X-A. In the last round no comma is found, and
                // npos makes substr take all that is left.
                const std::size_t comma = FindByte(list, ',');
                const std::string_view item = Unquote(list.substr(0, comma));
                const int row = FindFlag(item);
                if (row >= 0) {
                    node.AddFlag(FlagName(row), true);
                } else if (StartsWithAsciiIgnoreCase(item, "X-")) {
                    node.AddFlag(item, false);
                }
                if (comma == std::string_view::npos) break;
                list.remove_prefix(comma + 1);
            }
        } else if (name.size() == 8 && EqualsAsciiIgnoreCase(name, "ENCODING")) {
            if (IsBase64Encoding(parameter.value)) node.AddFlag(pdi::kBase64, true);
        } else if (name.size() == 7 && EqualsAsciiIgnoreCase(name, "CHARSET")) {
            charset = parameter.value;
        } else if (name.size() == 8 && EqualsAsciiIgnoreCase(name, "LANGUAGE")) {
            language = parameter.value;
        } else if (name.size() == 4 && EqualsAsciiIgnoreCase(name, "PREF")) {
            node.AddFlag(kPrefFlag, true);
        } else if (StartsWithAsciiIgnoreCase(name, "X-")) {
            node.AddFlag(name, false);
        }
    }
    if (!charset.empty()) node.AddTextFromBytes(pdi::kCharset, true, charset);
    if (!language.empty()) node.AddTextFromBytes(pdi::kLanguage, true, language);
    if (quotedPrintable) node.AddFlag(pdi::kQp, true);
}

// Text without a backslash is returned as it is. Otherwise the result lies in m_part and lasts
// until the next call that undoes escapes. The buffer is separate from m_text because the text
// passed in may itself lie there.
std::string_view MimeBuilder::Unescaped(std::string_view text) {
    if (FindByte(text, '\\') == std::string_view::npos) return text;
    m_part.clear();
    AppendUnescaped(m_part, text, EscapedText());
    return m_part;
}

void MimeBuilder::AddText(VCardNode& node, std::string_view name, bool extension,
                          std::string_view text) {
    node.AddTextFromBytes(name, !extension, Unescaped(text));
}

// Keeps one value per name in the card's body: a repeated line replaces the earlier value in
// place. The line's parameters are not stored on this path.
void MimeBuilder::SetBodyText(std::string_view name, std::string_view text) {
    const std::string_view unescaped = Unescaped(text);
    VCardNode& body = *m_open.back().body;
    for (VCardProperty& property : body.Properties()) {
        if (property.Name() == name) {
            property =
                VCardProperty(VCardProperty::FixedName{name}, VCardValue(ToUnits(unescaped)));
            return;
        }
    }
    body.AddTextFromBytes(name, true, unescaped);
}

// Takes in one complete property line of the innermost card. The line handler sees it first, even
// when its kind is then passed over. After that, data of the byte-holding properties becomes a raw
// value, structured kinds are split into parts, and the rest is stored as one text. A node is
// asked for only once the value has proved usable, so a line dropped for its value leaves no empty
// node behind.
void MimeBuilder::AddProperty(MimeSemantic property, MimeSemantic value) {
    if (m_open.empty() || !m_open.back().card || property.code < 0) return;
    const MimePropertyName& row = MimeProperty(property.code);
    const std::string_view raw(value.text, value.size);
    if (m_lines && m_open.size() == 1 && !m_topLevelCardClosed) {
        // The handler keeps the line until the card is read, so its copy counts against the
        // budget: a line's place with room to grow, and a text for each parameter.
        std::size_t kept = 2 * sizeof(MimeLine) + 16;
        for (const std::string_view parameter : m_parameters)
            kept += 2 * sizeof(std::string) + parameter.size();
        m_budget->Take(kept);
        (*m_lines)(MimeLine{.name = std::string_view(property.text, property.size),
                            .parameters = m_parameters,
                            .value = raw,
                            .quotedPrintable = m_lexer.LineIsQuotedPrintable(),
                            .base64 = m_lexer.LineIsBase64()});
    }
    if (row.kind == MimePropertyKind::PassedOver) return;
    if (row.kind == MimePropertyKind::Version) {
        const std::string_view version = Trim(raw);
        // Only the first character counts: 3.0 and 4.0 set the flag, 2.1 clears it. It belongs to
        // the open card, so a nested card starts with its own flag unset, and lines ahead of the
        // version line are read before it changes.
        m_open.back().escapedText = version.starts_with('3') || version.starts_with('4');
        return;
    }
    const bool extension = row.kind == MimePropertyKind::Extension;
    const std::string_view name =
        extension ? std::string_view(property.text, property.size) : row.name;
    const bool quotedPrintable = m_lexer.LineIsQuotedPrintable();
    const bool base64 = m_lexer.LineIsBase64();

    const ValueType bytesType = base64 ? BytesTypeOf(name, extension) : ValueType::Null;
    if (bytesType != ValueType::Null) {
        // The raw value needs no unfolding here, because the decoder skips line breaks and the
        // blanks that begin a continued line.
        auto bytes = DecodeBase64(raw, true);
        // Data that does not decode drops the line.
        if (!bytes) return;
        VCardNode* target = TargetNode(m_groups, 1);
        if (!target) return;
        VCardNode& node = *target;
        VCardValue data(bytesType, std::move(*bytes));
        node.AddNamed(name, !extension, std::move(data));
        AddParameters(node, m_parameters, false);
        return;
    }

    std::string_view text;
    if (base64) {
        auto bytes = DecodeBase64(raw, true);
        if (!bytes) return;
        m_text.assign(bytes->begin(), bytes->end());
        text = m_text;
    } else {
        text = Unfold(raw, quotedPrintable);
    }
    if (text.empty()) return;

    const auto parts = MimeParts(row.kind);
    if (!parts.empty()) {
        const bool escapes = FindByte(text, '\\') != std::string_view::npos;
        // The parts are split first, so that the node is made with room for those present.
        // Kept as bounds in plain arrays: each entry in use is written here, and an array of
        // views would be cleared whole on every line first.
        std::size_t starts[kMostParts];
        std::size_t ends[kMostParts];
        std::size_t filled = 0;
        std::size_t start = 0;
        // "Doe;John" gives the bounds 0 to 3 and 4 to 8. The start is then 9, past the size of 8,
        // so the remaining parts are marked empty. Text beyond the last known part is not stored.
        // The arrays rely on kMostParts being no less than the longest list that MimeParts
        // returns.
        for (std::size_t index = 0; index < parts.size(); ++index) {
            if (start > text.size()) {
                starts[index] = ends[index] = 0;
                continue;
            }
            const std::size_t end = PartEnd(text, start);
            starts[index] = start;
            ends[index] = end;
            if (end > start) ++filled;
            start = end + 1;
        }
        if (filled == 0) return;
        VCardNode* node = TargetNode(m_groups, filled);
        if (!node) return;
        for (std::size_t index = 0; index < parts.size(); ++index) {
            if (ends[index] == starts[index]) continue;
            const std::string_view part = text.substr(starts[index], ends[index] - starts[index]);
            // Parts of a value without a backslash have no escapes to undo.
            if (escapes) {
                AddText(*node, parts[index], false, part);
            } else {
                node->AddTextFromBytes(parts[index], true, part);
            }
        }
        AddParameters(*node, m_parameters, quotedPrintable);
        return;
    }

    // Inside a group a body text takes the ordinary way below and is added to the group's node.
    if (row.kind == MimePropertyKind::BodyText && m_groups.empty()) {
        SetBodyText(name, text);
        return;
    }
    VCardNode* node = TargetNode(m_groups, 1);
    if (!node) return;
    AddText(*node, name, extension, text);
    AddParameters(*node, m_parameters, quotedPrintable);
}

// Copies the lists, because StartLine clears them for the nested card's own lines before AddAgent
// needs them. The copies form a stack, as an agent's card can have an agent itself.
void MimeBuilder::HoldAgentLine() { m_heldAgentLines.push_back({m_groups, m_parameters}); }

// To be called once the nested card has closed, so that the innermost open card is the one around
// it. The held line is removed before the checks that can end the call, which keeps the stack in
// step even when the agent is not added. An agent whose group path is refused is deleted on
// return.
void MimeBuilder::AddAgent(VCardObject* card) {
    if (m_heldAgentLines.empty()) return;
    const Line line = std::move(m_heldAgentLines.back());
    m_heldAgentLines.pop_back();
    if (!card || m_open.empty() || !m_open.back().card) return;
    std::unique_ptr<VCardObject> agent = Take(card);
    if (!agent) return;
    VCardNode* node = TargetNode(line.groups, 1);
    if (!node) return;
    node->AddFixed(pdi::kAgent, VCardValue(std::move(agent)));
    AddParameters(*node, line.parameters, false);
}

}  // namespace vcard
