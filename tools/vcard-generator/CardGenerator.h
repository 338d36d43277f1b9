#pragma once

#include <cstddef>
#include <string>

namespace vcard_generator {

// A vCard 2.1 file of `count` cards as phones and desktop address books export them: N, FN,
// ORG, TEL;WORK;VOICE, ADR;HOME in quoted-printable, EMAIL;INTERNET, a quoted-printable NOTE
// with soft line breaks, and VERSION:2.1. The same count always gives the same bytes.
std::string GenerateCards(std::size_t count);

}  // namespace vcard_generator
