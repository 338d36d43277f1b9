/*
 * Builds card trees by hand and by parsing vCard text, then checks how they are searched, walked,
 * stored and freed. A parser hands out a VCardObject that owns its tree; a PropertyWalker started
 * at one of its nodes visits the properties, and the tests compare names, depths, values or a text
 * dump of the walk. Other tests work below that level, on moving values, arena limits, the
 * conversion of bytes to UTF-16 units and base64. Nodes, texts and agents obtained from a card are
 * borrowed pointers, so the card has to outlive their use.
 */
#include "CardDump.h"
#include "RecordingMessageBox.h"
#include "vcard/Base64.h"
#include "vcard/CardArena.h"
#include "vcard/MimeReader.h"
#include "vcard/MsvReader.h"
#include "vcard/PdiNames.h"
#include "vcard/PropertyWalker.h"
#include "vcard/VCardObject.h"
#include "vcard/VCardText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vcard;

// A failed parse is only recorded here, because a fatal ASSERT cannot be used in a function that
// returns a value. Callers therefore assert the card themselves before they dereference it.
std::unique_ptr<VCardObject> ReadMsv(const std::string& text) {
    std::unique_ptr<VCardObject> card;
    EXPECT_TRUE(ParseMsv(text.data(), text.size(), card));
    return card;
}

TEST(VCardTreeTest, FindBodyMatchesLanguageOfABodyOrFallsBackToTheFirst) {
    VCardNode* first = nullptr;
    auto card = VCardObject::CreateWithBody(first);
    auto second = std::make_unique<VCardNode>();
    // Taken before the node is moved into the tree; the move passes on ownership but leaves the
    // node at the same address, so the pointer still identifies it.
    VCardNode* secondBody = second.get();
    second->AddFixed(pdi::kBodyObj, VCardValue());
    second->AddText(pdi::kLang, ToUnits("en-US"));
    card->Root().AddFixed(pdi::kBody, VCardValue(std::move(second)));

    EXPECT_EQ(&card->FindBody("en-US"), secondBody);
    // The language is compared with case, so "en-us" does not match "en-US" and gets the first
    // body, just like a language that no body has.
    EXPECT_EQ(&card->FindBody("en-us"), first);
    EXPECT_EQ(&card->FindBody("fr"), first);
    EXPECT_EQ(&card->FindBody(), first);

    const VCardObject empty;
    // With no body at all the root itself is returned, which is why FindBody can answer with a
    // reference.
    EXPECT_EQ(&empty.FindBody("en-US"), &empty.Root());
}

TEST(VCardTreeTest, WalkIsDepthFirstReportsNodeAndDepthAndNeverEntersAnAgent) {
    const auto card = ReadMsv(
        "[vCard\n"
        "g.FN=Ann\n"
        "AGENT=[vCard\n"
        "FN=Agent\n"
        "]\n"
        "T=1\n"
        "]\n");
    ASSERT_TRUE(card);
    PropertyWalker walker(card->Root());
    std::vector<std::string> names;
    std::vector<std::size_t> depths;
    const VCardNode* node = nullptr;
    std::size_t depth = 0;
    const VCardNode* fnNode = nullptr;
    while (const VCardProperty* property = walker.NextProperty(&node, &depth)) {
        // The prefix is cut off so that the expected list can use the short names.
        names.emplace_back(pdi::WithoutPrefix(property->Name()));
        depths.push_back(depth);
        if (property->Name() == pdi::kFn) fnNode = node;
    }
    // The group "g." shows up as a NodeName beside FN in the same part, and the line "T=1" as TEL.
    // The agent's own FN is absent, because the walk reports AGENT and goes on with the next part.
    const std::vector<std::string> expectedNames = {
        "RootObj", "Body",    "BodyObj", "Part", "PartObj", "NodeName", "FN",
        "Part",    "PartObj", "AGENT",   "Part", "PartObj", "TEL"};
    // Depth counts from the starting node, whose own properties are at 0, and rises by one for
    // each node entered: Body is at 0, the Part inside it at 1, and the FN inside that part at 2.
    const std::vector<std::size_t> expectedDepths = {0, 0, 1, 1, 2, 2, 2, 1, 2, 2, 1, 2, 2};
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(depths, expectedDepths);
    ASSERT_TRUE(fnNode);
    // The reported node is the one that holds the property, so the group name of FN can be looked
    // up there.
    EXPECT_TRUE(fnNode->FindProperty(pdi::kNodeName));
    // The loop above already ran into the end; asking once more has to give null again.
    EXPECT_EQ(walker.NextProperty(), nullptr);
}

TEST(VCardTreeTest, AgentValueOwnsTheNestedCardAndObjectPropertiesAreWalked) {
    const auto card = ReadMsv("[vCard\nAGENT=[vCard\nFN=Agent\n]\n]\n");
    ASSERT_TRUE(card);
    PropertyWalker walker(card->FindBody());
    const VCardProperty* agent = nullptr;
    while (const VCardProperty* property = walker.NextProperty()) {
        if (property->Name() == pdi::kAgent) agent = property;
    }
    ASSERT_TRUE(agent);
    // The nested card hangs on a value of its own type. It is reached through Card() alone: Node()
    // is null and the size is 0.
    const VCardValue* value = agent->FindValue(pdi::kNextType);
    ASSERT_TRUE(value && value->Card());
    EXPECT_EQ(value->Size(), 0u);
    EXPECT_EQ(value->Node(), nullptr);

    VCardNode start;
    auto child = std::make_unique<VCardNode>();
    child->AddText(pdi::kFn, u"inner");
    // A node stored under kObject is entered by the walk, unlike an agent's card. The first step
    // yields the object property itself and the second yields the FN inside its node.
    start.AddFixed(pdi::kObject, VCardValue(std::move(child)));
    PropertyWalker objectWalker(start);
    ASSERT_TRUE(objectWalker.NextProperty());
    const VCardProperty* inner = objectWalker.NextProperty();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Name(), pdi::kFn);
}

TEST(VCardTreeTest, ValuesReportTypeAndSize) {
    VCardNode node;
    node.AddText(pdi::kFn, ToUnits("Ann\nB\r"));
    node.AddFixed(pdi::kPartObj, VCardValue());
    node.AddFixed(pdi::kPhoto, VCardValue(ValueType::Gif, {1, 2, 3}));
    node.AddFlag("X-Mine", false);

    const VCardValue* text = node.FindProperty(pdi::kFn)->FindValue(pdi::kStrIdxType);
    ASSERT_TRUE(text);
    // LF is stored as U+2028 and CR as U+2029, each on its own, and FromUnits turns them back into
    // the same bytes.
    EXPECT_EQ(*text->Text(), std::u16string(u"Ann\u2028B\u2029"));
    // The size is in bytes and includes a terminating zero: six units and the zero make 7, at 2
    // bytes each, so 14.
    EXPECT_EQ(text->Size(), 2u * 7u);
    EXPECT_EQ(FromUnits(*text->Text()), "Ann\nB\r");
    EXPECT_EQ(node.FindProperty(pdi::kPartObj)->Value(0).Type(), pdi::kNullType);
    EXPECT_EQ(node.FindProperty(pdi::kPhoto)->Value(0).Size(), 3u);
    // A property that exists still gives null when none of its values has the requested type.
    EXPECT_EQ(node.FindProperty(pdi::kPhoto)->FindValue(pdi::kStrIdxType), nullptr);
    EXPECT_EQ(node.FindProperty("X-Mine")->Value(0).Type(), pdi::kFlagsType);
    EXPECT_EQ(node.FindProperty(VCARD_PDI("TITLE")), nullptr);
}

TEST(VCardTreeTest, ValuesMoveWhatTheyHoldAndLeaveNothingBehind) {
    static const char16_t kUnits[] = u"arena";
    // The arena values refer to storage that the test supplies. It is declared ahead of the vector
    // so that it outlives the values pointing into it.
    alignas(VCardNode) unsigned char room[sizeof(VCardNode)];
    auto* arenaNode = new (room) VCardNode;
    // The raw pointers are kept for comparing addresses later; ownership of this node and of the
    // card passes to the unique_ptr values below.
    auto* heapNode = new VCardNode;
    auto* card = new VCardObject;
    std::vector<VCardValue> values;
    values.emplace_back(std::u16string(u"heap"));
    values.push_back(VCardValue::InArena(kUnits, 5));
    (void)values.back().Text();  // the arena text's string is made and must move along
    values.emplace_back(ValueType::Wav, std::vector<unsigned char>{7, 8});
    values.emplace_back(std::unique_ptr<VCardNode>(heapNode));
    values.push_back(VCardValue::InArena(arenaNode));
    values.emplace_back(std::unique_ptr<VCardObject>(card));
    // The index stands for the kind of content, in the order pushed above: heap text, arena text,
    // bytes, heap node, arena node, card. Each accessor must answer for its own kind and be empty
    // or null for the others, so a new kind has to be added here at the matching position.
    const auto check = [&](const VCardValue& v, std::size_t i) {
        EXPECT_EQ(v.Units(), i == 0 ? u"heap" : i == 1 ? u"arena" : u"") << i;
        EXPECT_EQ(v.Text() != nullptr, i < 2) << i;
        EXPECT_EQ(v.Bytes().size(), i == 2 ? 2u : 0u) << i;
        EXPECT_EQ(v.Node(), i == 3 ? heapNode : i == 4 ? arenaNode : nullptr) << i;
        EXPECT_EQ(v.Card(), i == 5 ? card : nullptr) << i;
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        VCardValue moved(std::move(values[i]));
        check(moved, i);
        // The source must report nothing after the move; otherwise two values would claim the same
        // node or card.
        EXPECT_FALSE(values[i].IsText() || values[i].Node() || values[i].Card() ||
                     !values[i].Bytes().empty());
        // Into a value that holds something of its own, which is released first.
        VCardValue assigned(std::u16string(u"old"));
        assigned = std::move(moved);
        check(assigned, i);
        // Assigning back also covers the case of a target that has already been moved from.
        values[i] = std::move(assigned);
        check(values[i], i);
    }
}

TEST(VCardTreeTest, ArenaRefusesARequestBeyondWhatItCanCount) {
    // Either kind of first block: one the arena takes itself, and room its owner holds.
    alignas(std::max_align_t) unsigned char room[256];
    CardArena own(128);
    // The lent arena works in `room`, which is declared first and therefore outlives it.
    CardArena lent(room, sizeof room);
    for (CardArena* arena : {&own, &lent}) {
        // A small request goes first, so that the huge ones meet an arena already in use.
        void* small = arena->Allocate(16, 8);
        EXPECT_NE(small, nullptr);
        // Each size tempts the arithmetic to wrap. Rounding SIZE_MAX - 4 up to a multiple of 8
        // adds 7 and lands on 2, SIZE_MAX - 64 leaves just 64 bytes for extra space, and doubling
        // SIZE_MAX / 2 + 1 gives 0. A wrapped result would look like a small request that fits.
        for (const std::size_t huge : {SIZE_MAX - 4, SIZE_MAX - 64, SIZE_MAX / 2 + 1}) {
            EXPECT_THROW(arena->Allocate(huge, 8), std::bad_alloc) << huge;
        }
        // Still usable afterwards.
        auto* bytes = static_cast<unsigned char*>(arena->Allocate(4096, 16));
        // The lent room has 256 bytes, so these 4096 must come from elsewhere. Writing to all of
        // them shows that the memory is really there.
        std::fill(bytes, bytes + 4096, 0xAB);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 16, 0u);
    }
}

TEST(VCardTreeTest, MimeCardsComeInFileOrderAndTheFirstIsTheOneHandedOut) {
    testing_support::RecordingMessageBox boxes;
    // There are four BEGIN lines at the two levels but three cards: the one inside AGENT belongs
    // to card One and is not listed by itself.
    const std::string input =
        "BEGIN:VCARD\nFN:One\nAGENT:\nBEGIN:VCARD\nFN:Inner\nEND:VCARD\nEND:VCARD\n"
        "BEGIN:VCARD\nFN:Two\nEND:VCARD\nBEGIN:VCARD\nFN:Three\nEND:VCARD\n";
    std::vector<std::unique_ptr<VCardObject>> cards;
    ASSERT_TRUE(ParseMimeCards(input.data(), input.size(), cards));
    ASSERT_EQ(cards.size(), 3u);
    std::unique_ptr<VCardObject> first;
    ASSERT_TRUE(ParseMime(input.data(), input.size(), first));
    ASSERT_TRUE(first);
    // The two calls build separate objects, so the cards are compared by their dumps and not by
    // address.
    EXPECT_EQ(vcard_dump::DumpWalk(*first), vcard_dump::DumpWalk(*cards[0]));
    EXPECT_NE(vcard_dump::DumpWalk(*cards[1]).find("FN StrIdxType=Two"), std::string::npos);
    EXPECT_NE(vcard_dump::DumpWalk(*cards[2]).find("FN StrIdxType=Three"), std::string::npos);
    EXPECT_TRUE(boxes.shown.empty());
}

// The texts and names that one card reads, and what its walk must show for them: long texts
// with line ends and a zero byte go through the block-wise conversion, extension names are
// copied, and enough lines to outgrow the first arena block and the body's first list.
std::string CardWithEveryKindOfStorage(int telephones) {
    std::string card =
        "BEGIN:VCARD\r\n"
        "FN;ENCODING=QUOTED-PRINTABLE:A long name with more than sixteen bytes=0D=0Aand a line "
        "end=00 that stops it\r\n"
        "X-MINE;X-FLAG;TYPE=WORK,X-OWN:own value\r\n"
        "AGENT:\r\nBEGIN:VCARD\r\nFN:Inner\r\nEND:VCARD\r\n";
    for (int i = 0; i < telephones; ++i) {
        // The group name cycles through g0, g1 and g2, so later lines fall into groups that
        // already exist. With 300 telephones the last line is "g2.TEL;HOME:+1 555 299", which the
        // test below looks for.
        card += "g" + std::to_string(i % 3) + ".TEL;HOME:+1 555 " + std::to_string(i) + "\r\n";
    }
    return card + "END:VCARD\r\n";
}

TEST(VCardTreeTest, EveryCardHandedOutOneByOneMatchesTheKeptCardsAndOwnsItsTree) {
    testing_support::RecordingMessageBox boxes;
    // A small card, a large one and a small one again: each card's arena is sized from the
    // one before it, so the large one outgrows its first block and the last one has room.
    const std::string input = CardWithEveryKindOfStorage(1) + CardWithEveryKindOfStorage(300) +
                              CardWithEveryKindOfStorage(2);
    std::vector<std::unique_ptr<VCardObject>> kept;
    ASSERT_TRUE(ParseMimeCards(input.data(), input.size(), kept));
    ASSERT_EQ(kept.size(), 3u);

    std::vector<std::string> walks;
    std::vector<std::unique_ptr<VCardObject>> handedOut;
    // An ASSERT in the callback leaves only the callback, so the number of cards is asserted again
    // after the parse.
    ASSERT_TRUE(ParseMimeEach(input.data(), input.size(), [&](std::unique_ptr<VCardObject> card) {
        ASSERT_TRUE(card);
        // Dumped at once, before the parser goes on, to record the tree as it was when handed
        // over.
        walks.push_back(vcard_dump::DumpWalk(*card));
        // Keeping the cards until the test ends means that each one stays alive while later cards
        // are built.
        handedOut.push_back(std::move(card));
    }));
    ASSERT_EQ(walks.size(), 3u);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(walks[i], vcard_dump::DumpWalk(*kept[i])) << i;
    }
    // Deleting one card leaves the others whole.
    kept[0].reset();
    kept[2].reset();
    const std::string walk = vcard_dump::DumpWalk(*kept[1]);
    EXPECT_EQ(walk, walks[1]);
    EXPECT_NE(walk.find("FN StrIdxType=A long name with more than sixteen bytes\\r\\nand a line "
                        "end\n"),
              std::string::npos)
        << walk;
    EXPECT_NE(walk.find("X-MINE StrIdxType=own value\n"), std::string::npos) << walk;
    EXPECT_NE(walk.find("X-FLAG FlagsType\n"), std::string::npos) << walk;
    EXPECT_NE(walk.find("X-OWN FlagsType\n"), std::string::npos) << walk;
    EXPECT_NE(walk.find("TEL StrIdxType=+1 555 299\n"), std::string::npos) << walk;
    // Three group nodes gather the 300 lines and their flags.
    std::size_t groups = 0;
    for (std::size_t at = walk.find("NodeName"); at != std::string::npos;
         at = walk.find("NodeName", at + 1)) {
        ++groups;
    }
    EXPECT_EQ(groups, 3u);

    // The agent card belongs to its value and goes with the card.
    PropertyWalker walker(kept[1]->FindBody());
    // Borrowed from kept[1], the one kept card that has not been deleted.
    const VCardObject* agent = nullptr;
    while (const VCardProperty* property = walker.NextProperty()) {
        if (property->Name() == pdi::kAgent) agent = property->Value(0).Card();
    }
    ASSERT_TRUE(agent);
    EXPECT_NE(vcard_dump::DumpWalk(*agent).find("FN StrIdxType=Inner"), std::string::npos);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(VCardTreeTest, TextOfACardIsTheSameAsAStringAndAsUnits) {
    const std::string input =
        "BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:=0D=0A Zo=EB and a text longer than "
        "sixteen\nEND:VCARD\n";
    std::unique_ptr<VCardObject> card;
    ASSERT_TRUE(ParseMime(input.data(), input.size(), card));
    ASSERT_TRUE(card);
    PropertyWalker walker(card->FindBody());
    const VCardValue* text = nullptr;
    while (const VCardProperty* property = walker.NextProperty()) {
        if (property->Name() == pdi::kFn) text = property->FindValue(pdi::kStrIdxType);
    }
    ASSERT_TRUE(text && text->IsText());
    // The escapes =0D=0A become U+2029 U+2028, and =EB, with no charset given, becomes U+00EB.
    const std::u16string expected = u"\u2029\u2028 Zo\u00eb and a text longer than sixteen";
    EXPECT_EQ(text->Units(), expected);
    const std::u16string* string = text->Text();
    ASSERT_TRUE(string);
    EXPECT_EQ(*string, expected);
    // The second call must return the same pointer, so the string is made once and a caller may
    // hold on to it.
    EXPECT_EQ(text->Text(), string);
    EXPECT_EQ(text->Size(), 2 * (expected.size() + 1));

    VCardNode heapNode;
    heapNode.AddTextFromBytes(pdi::kFn, true, "on the heap");
    // Units() and Text() have to agree for a node that was built without any arena, too.
    EXPECT_EQ(heapNode.Properties()[0].Value(0).Units(), u"on the heap");
    EXPECT_EQ(*heapNode.Properties()[0].Value(0).Text(), u"on the heap");
}

TEST(VCardTreeTest, TextUnitsStopAtAZeroByte) {
    // The explicit length of 5 gets the zero byte and "cd" into the string; a plain literal would
    // end at the zero and test nothing.
    EXPECT_EQ(ToUnits(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(ToUnits("\xe9\xff"), std::u16string(u"\u00e9\u00ff"));
    // Long enough for the block-wise conversion, with the zero in a later block.
    const std::string longText = std::string(20, 'a') + "\r\n" + std::string(10, 'b');
    // The zero sits at offset 32, after 20 letters, CR LF and 10 more letters. The text in front
    // of it must survive whole and "cd" must be dropped.
    EXPECT_EQ(ToUnits(longText + std::string(1, '\0') + "cd"),
              std::u16string(20, u'a') + u"\u2029\u2028" + std::u16string(10, u'b'));
    EXPECT_EQ(ToUnits(std::string(9, 'x') + std::string(1, '\0')), std::u16string(9, u'x'));
}

TEST(VCardTreeTest, Base64DecodingRules) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // For "QQ==QUJD" the first group gives "A" and counts two pads. The second group would be
    // "ABC" by itself, but those two pads still apply and leave its first byte, hence "AA".
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {" QU\n\tJD ", "ABC"},
        {"QUJDRA", "ABC"},         // an incomplete last group is dropped
        {"QQ==QUJD", "AA"},        // pads count for the groups after them too
        {"QU\rJD", std::nullopt},  // carriage return is not skipped
        {"QUJ*", std::nullopt},
        {"", std::nullopt},
        {"QQ", std::nullopt},  // no complete group:
                               // no bytes
        {"====", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeBase64(c.text);
        // Refused rows have no bytes to compare, so they must leave the loop before `c.bytes` is
        // dereferenced.
        if (!c.bytes) {
            EXPECT_FALSE(decoded) << c.text;
            continue;
        }
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
    }
    // With the second argument set, a carriage return is skipped, which the table above shows
    // being refused without it.
    EXPECT_TRUE(DecodeBase64("QU\r\nJD", true));
}

}  // namespace
