#pragma once

#include <memory>
#include <string>
#include <string_view>

// The order in which lists show texts: as people read them, for the user's language. Case is
// ignored and accents count, so "Émile" sorts among the E names and after "Emile". Equality and
// prefix tests do not use this order; they use case folding (Utf8.h).
namespace platform::text {

// Negative, zero or positive as `a` sorts before, with or after `b` in the user's order.
// Every sorted list (the address list, directory results, the call log) orders by this.
int CollateCompare(std::string_view a, std::string_view b);
inline bool CollateLess(std::string_view a, std::string_view b) { return CollateCompare(a, b) < 0; }

// A key whose byte order (std::string's operator<) is the order of CollateCompare; for sorting
// many texts, where one key per text is cheaper than a collator call per comparison.
std::string CollationKey(std::string_view utf8);

// What the order of CollationKey depends on: the locale ICU takes for the user's, the collator's
// version (its rules and ICU's data) and the strength. Keys kept from an earlier run are good
// while this stays the same.
std::string CollationIdentity();

// The locale the user's order follows: the first set of LC_ALL, LC_COLLATE and LANG, without
// its code set; empty (the root order) when none is set or it is C or POSIX.
std::string CollationLocale(const char* lcAll, const char* lcCollate, const char* lang);

// The order of one locale ("" for the root order). The free functions above use one made from
// the environment when first called. Not for use from two threads at once.
class ListCollator {
  public:
    explicit ListCollator(const std::string& locale);
    ~ListCollator();
    ListCollator(const ListCollator&) = delete;
    ListCollator& operator=(const ListCollator&) = delete;

    int Compare(std::string_view a, std::string_view b) const;
    std::string Key(std::string_view utf8) const;
    std::string Identity() const;

  private:
    class Collator;
    std::unique_ptr<Collator> m_collator;
};

}  // namespace platform::text
