/*
 * Orders texts with an ICU collator for the user's locale. The free functions go through
 * UserCollator, which builds one ListCollator per thread from the environment. Compare and Key
 * pass their input through the same FromLegacy8Bit step and the same collator, so that direct
 * comparison and stored keys agree. Without a collator, the repaired bytes themselves give the
 * order, and Identity says so.
 */
#include "platform/text/Collation.h"

#include "platform/text/Utf8.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/sortkey.h>
#include <unicode/stringpiece.h>
#include <unicode/uvernum.h>
#include <unicode/uversion.h>

#include <cstdlib>

namespace platform::text {
namespace {

// The variables are read at a thread's first call only; a later change does not reach a collator
// that already exists.
const ListCollator& UserCollator() {
    // ICU collators may not be shared between threads, so each thread has its own.
    thread_local const ListCollator collator(
        CollationLocale(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG")));
    return collator;
}

icu::StringPiece Piece(std::string_view text) {
    return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

std::string CollationLocale(const char* lcAll, const char* lcCollate, const char* lang) {
    std::string name;
    for (const char* value : {lcAll, lcCollate, lang}) {
        // An empty variable counts as unset: an empty LC_ALL with LANG "sv_SE.UTF-8" gives
        // "sv_SE".
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    // "de_DE.UTF-8@euro" names the language "de_DE"; the code set and modifier say nothing
    // about order.
    name = name.substr(0, name.find_first_of(".@"));
    // Tested after the cut, so that "C.UTF-8" also means the root order.
    if (name == "C" || name == "POSIX") return std::string();
    return name;
}

// ICU's collator, or none when ICU has no data (texts then order by their bytes).
class ListCollator::Collator {
  public:
    explicit Collator(const std::string& locale) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale where =
            locale.empty() ? icu::Locale::getRoot() : icu::Locale::createCanonical(locale.c_str());
        icu.reset(icu::Collator::createInstance(where, status));
        // A failure for the wanted locale is followed by one try with the root order before giving
        // up.
        if (U_FAILURE(status) || !icu) {
            status = U_ZERO_ERROR;
            icu.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (icu && U_FAILURE(status)) icu.reset();
        // Secondary strength compares letters and accents but not case. Identity spells this
        // strength out as text, so the two have to change together.
        if (icu) icu->setStrength(icu::Collator::SECONDARY);
    }
    std::unique_ptr<icu::Collator> icu;
};

ListCollator::ListCollator(const std::string& locale)
    : m_collator(std::make_unique<Collator>(locale)) {}

// Defined here because the header only declares Collator, and unique_ptr needs the complete type
// to delete it.
ListCollator::~ListCollator() = default;

int ListCollator::Compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const std::string validA = FromLegacy8Bit(a);
    const std::string validB = FromLegacy8Bit(b);
    icu::Collator* collator = m_collator->icu.get();
    if (collator == nullptr) return validA.compare(validB);
    const UCollationResult result = collator->compareUTF8(Piece(validA), Piece(validB), status);
    if (U_FAILURE(status)) return validA.compare(validB);
    return static_cast<int>(result);
}

std::string ListCollator::Key(std::string_view utf8) const {
    const std::string valid = FromLegacy8Bit(utf8);
    icu::Collator* collator = m_collator->icu.get();
    if (collator == nullptr) return valid;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(Piece(valid));
    // A first guess at the size. getSortKey returns the length it needs, so a key that did not fit
    // is made again in a buffer of that length.
    std::string key(static_cast<std::size_t>(text.length()) * 2 + 16, '\0');
    auto fill = [&] {
        return collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                    static_cast<int32_t>(key.size()));
    };
    int32_t length = fill();
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = fill();
    }
    // The key ends in a zero byte, which std::string's order does not need.
    key.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    return key;
}

std::string ListCollator::Identity() const {
    icu::Collator* collator = m_collator->icu.get();
    // Differs from each "icu ..." identity below, so keys made from plain bytes are not taken for
    // collator keys.
    if (collator == nullptr) return "bytes";
    UErrorCode status = U_ZERO_ERROR;
    // The locale ICU found data for, which may be more general than the one asked for.
    const icu::Locale valid = collator->getLocale(ULOC_VALID_LOCALE, status);
    UVersionInfo version{};
    collator->getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    return std::string("icu ") + U_ICU_VERSION + " collator " + text + " locale " +
           (U_SUCCESS(status) ? valid.getName() : "?") + " strength secondary";
}

int CollateCompare(std::string_view a, std::string_view b) { return UserCollator().Compare(a, b); }

std::string CollationKey(std::string_view utf8) { return UserCollator().Key(utf8); }

std::string CollationIdentity() { return UserCollator().Identity(); }

}  // namespace platform::text
