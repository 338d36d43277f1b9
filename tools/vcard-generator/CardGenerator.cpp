/*
 * Builds vCard text in memory from small fixed tables, choosing every entry by the card's index so
 * that output depends on the count alone. A count of zero gives an empty string.
 */
#include "CardGenerator.h"

#include <array>
#include <string_view>

namespace vcard_generator {
namespace {

// The escapes are single ISO-8859-1 bytes, matching the charset declared on N and FN. A hex escape
// swallows all hex digits after it, so a name with one of those next would need a split literal.
constexpr std::array<std::string_view, 8> kGiven = {"Anna",    "J\xfcrgen", "Marie", "Oskar",
                                                    "Ren\xe9", "Sofia",     "Tom",   "Ulla"};
constexpr std::array<std::string_view, 8> kFamily = {"Berg",     "Durand",    "Fischer", "Hansen",
                                                     "Kowalski", "M\xfcller", "Novak",   "Smith"};
constexpr std::array<std::string_view, 4> kCompanies = {"Acme GmbH", "Northwind Traders", "Globex",
                                                        "Initech"};
constexpr std::array<std::string_view, 4> kCities = {"Berlin", "Lyon", "Springfield", "Oslo"};

}  // namespace

std::string GenerateCards(std::size_t count) {
    std::string out;
    out.reserve(count * 520);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string given(kGiven[i % kGiven.size()]);
        // The family name moves on once per eight cards: index 13 gives Sofia (13 % 8 = 5) Durand
        // (13 / 8 = 1), number 1013. The name pairs repeat after 64 cards, but the number stays
        // unique.
        const std::string family(kFamily[(i / kGiven.size()) % kFamily.size()]);
        const std::string number = std::to_string(1000 + i);
        out += "BEGIN:VCARD\r\n";
        out += "VERSION:2.1\r\n";
        out += "N;CHARSET=ISO-8859-1:" + family + ";" + given + ";;;\r\n";
        out += "FN;CHARSET=ISO-8859-1:" + given + " " + family + "\r\n";
        out += "ORG:" + std::string(kCompanies[i % kCompanies.size()]) + ";Sales\r\n";
        out += "TEL;WORK;VOICE:+49 30 555 " + number + "\r\n";
        // =0D=0A encodes a line break inside the street, whereas the = before the real CRLF is a
        // soft break that decoding removes.
        out += "ADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=DFe " + number +
               "=0D=0A=\r\nHinterhaus;" + std::string(kCities[i % kCities.size()]) +
               ";;10115;Germany\r\n";
        out += "EMAIL;INTERNET:person" + number + "@example.com\r\n";
        out +=
            "NOTE;ENCODING=QUOTED-PRINTABLE:Met at the trade fair; prefers calls in the =\r\n"
            "morning.=0D=0ACustomer number " +
            number + ", account in good standing, =\r\nsend the catalogue each spring.\r\n";
        out += "END:VCARD\r\n";
    }
    return out;
}

}  // namespace vcard_generator
