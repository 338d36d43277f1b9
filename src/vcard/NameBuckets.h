#pragma once

#include "vcard/MsvTables.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace vcard {

// The rows of a table of keywords grouped by first letter and length, so that a word read
// from a file is compared (ignoring ASCII case) with the few names that can match. Built at
// compile time; a group of more than `kPerBucket` rows does not compile.
template <std::size_t Rows>
class NameBuckets {
  public:
    static constexpr std::size_t kLongest = 15;
    static constexpr std::size_t kPerBucket = 4;

    // `names` holds the written names by row; rows before `firstRow` are left out.
    constexpr NameBuckets(const std::array<std::string_view, Rows>& names, std::size_t firstRow)
        : m_names(names) {
        for (std::size_t row = firstRow; row < Rows; ++row) {
            Bucket& bucket = m_buckets[static_cast<std::size_t>(BucketOf(names[row]))];
            bucket.rows[bucket.count++] = static_cast<unsigned char>(row);
        }
    }

    // The row whose name equals `word`, or -1.
    constexpr int Find(std::string_view word) const {
        const int index = BucketOf(word);
        if (index < 0) return -1;
        const Bucket& bucket = m_buckets[static_cast<std::size_t>(index)];
        for (std::size_t i = 0; i < bucket.count; ++i) {
            const int row = bucket.rows[i];
            if (EqualsAsciiIgnoreCase(word, m_names[static_cast<std::size_t>(row)])) return row;
        }
        return -1;
    }

  private:
    static_assert(Rows <= 256, "rows are kept in a byte");
    struct Bucket {
        std::array<unsigned char, kPerBucket> rows{};
        std::size_t count = 0;
    };

    static constexpr int BucketOf(std::string_view word) {
        if (word.empty() || word.size() > kLongest) return -1;
        const char letter = static_cast<char>(word[0] | 0x20);
        if (letter < 'a' || letter > 'z') return -1;
        return (letter - 'a') * static_cast<int>(kLongest + 1) + static_cast<int>(word.size());
    }

    std::array<std::string_view, Rows> m_names;
    std::array<Bucket, 26 * (kLongest + 1)> m_buckets{};
};

}  // namespace vcard
