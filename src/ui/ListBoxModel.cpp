#include "ui/ListBoxModel.h"

#include "platform/text/Collation.h"
#include "platform/text/Utf8.h"
#include "ui/ParallelChunks.h"

#include <algorithm>
#include <atomic>
#include <numeric>

namespace ui {
namespace {

// Items per chunk of the work at the end of a fill: large enough that handing a chunk to another
// thread costs little beside it, small enough that a list of a few thousand items shares it out.
constexpr std::size_t kFillChunk = 2048;

// The positions of `count` byte strings in their byte order, equal ones in position order. The
// sort works on small entries that carry the first bytes of each string, so most comparisons
// need not reach the strings themselves.
template <typename BytesOf>
std::vector<std::uint32_t> StableOrderByBytes(std::size_t count, const BytesOf& bytesOf) {
    struct Entry {
        std::uint64_t head[2];  // the first 16 bytes, big-endian, zero-padded
        std::uint32_t index;
    };
    const auto headWord = [](const std::string& bytes, std::size_t from) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const std::size_t at = from + i;
            word = (word << 8) | (at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u);
        }
        return word;
    };
    std::vector<Entry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& bytes = bytesOf(i);
        entries[i] = Entry{{headWord(bytes, 0), headWord(bytes, 8)}, static_cast<std::uint32_t>(i)};
    }
    std::stable_sort(entries.begin(), entries.end(), [&bytesOf](const Entry& a, const Entry& b) {
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        return bytesOf(a.index) < bytesOf(b.index);
    });
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = entries[i].index;
    return order;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case folding with a fast path for ASCII, the common case in large lists.
std::string FoldKey(std::string_view text) {
    if (!IsAscii(text)) return platform::text::FoldCase(text);
    std::string key(text);
    for (char& c : key) c = FoldAscii(c);
    return key;
}

// Whether two ASCII texts are in folded order (FoldKey(a) <= FoldKey(b)), seen without making
// their keys; false for any other text, whose folding needs ICU.
bool AsciiInFoldedOrder(std::string_view a, std::string_view b) {
    if (!IsAscii(a) || !IsAscii(b)) return false;
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char x = FoldAscii(a[i]);
        const char y = FoldAscii(b[i]);
        if (x != y) return x < y;
    }
    return a.size() <= b.size();
}

// Removed items leave their texts behind until they are this many bytes and half the block.
constexpr std::size_t kCompactAt = 1 << 16;

}  // namespace

ListBoxModel::ListBoxModel(bool sorted, QObject* parent)
    : QAbstractListModel(parent), m_sorted(sorted) {}

QModelIndex ListBoxModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || parent.isValid() || m_filling || !IsValid(row)) return {};
    return createIndex(row, 0);
}

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || m_filling ? 0 : Count();
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (m_filling || !index.isValid() || !IsValid(index.row())) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const std::string_view text = Text(index.row());
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    return {};
}

ListBoxModel::Item ListBoxModel::Store(std::string_view text) {
    Item item{m_texts.size(), static_cast<std::uint32_t>(text.size()), 0};
    m_texts.append(text);
    return item;
}

int ListBoxModel::Add(std::string_view text) {
    if (m_filling || !m_sorted) {
        const int row = Count();
        if (!m_filling) beginInsertRows(QModelIndex(), row, row);
        m_items.push_back(Store(text));
        if (!m_filling) {
            IndexInserted(row);
            endInsertRows();
        }
        return row;
    }
    // After the items that sort with it; the collator's comparison is the order of its keys.
    const auto at = std::upper_bound(
        m_items.begin(), m_items.end(), text, [this](std::string_view t, const Item& other) {
            return platform::text::CollateCompare(
                       t, std::string_view(m_texts).substr(other.offset, other.size)) < 0;
        });
    const int row = static_cast<int>(at - m_items.begin());
    const Item item = Store(text);
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(m_items.begin() + row, item);
    IndexInserted(row);
    endInsertRows();
    return row;
}

bool ListBoxModel::Remove(int index) {
    if (!IsValid(index)) return false;
    if (!m_filling) {
        beginRemoveRows(QModelIndex(), index, index);
        IndexRemoved(index);
    }
    m_deadBytes += m_items[Index(index)].size;
    m_items.erase(m_items.begin() + index);
    CompactTexts();
    if (!m_filling) endRemoveRows();
    return true;
}

void ListBoxModel::CompactTexts() {
    if (m_deadBytes < kCompactAt || m_deadBytes < m_texts.size() / 2) return;
    std::string texts;
    texts.reserve(m_texts.size() - m_deadBytes);
    for (Item& item : m_items) {
        const std::size_t offset = texts.size();
        texts.append(m_texts, item.offset, item.size);
        item.offset = offset;
    }
    m_texts = std::move(texts);
    m_deadBytes = 0;
}

void ListBoxModel::Clear() {
    if (!m_filling) beginResetModel();
    m_items.clear();
    m_texts.clear();
    m_deadBytes = 0;
    m_index.clear();
    m_minima.clear();
    if (!m_filling) endResetModel();
}

// Keeps the index in step with an item inserted at `row`: later rows move down by one.
void ListBoxModel::IndexInserted(int row) {
    for (int& entry : m_index) {
        if (entry >= row) ++entry;
    }
    const std::string fold = FoldKey(Text(row));
    const auto at = std::upper_bound(
        m_index.begin(), m_index.end(), fold,
        [this](const std::string& f, int entry) { return f < FoldKey(Text(entry)); });
    m_index.insert(at, row);
    RebuildMinima();
}

void ListBoxModel::IndexRemoved(int row) {
    const std::string fold = FoldKey(Text(row));
    auto at = std::lower_bound(
        m_index.begin(), m_index.end(), fold,
        [this](int entry, const std::string& f) { return FoldKey(Text(entry)) < f; });
    while (at != m_index.end() && *at != row) ++at;
    if (at != m_index.end()) m_index.erase(at);
    for (int& entry : m_index) {
        if (entry > row) --entry;
    }
    RebuildMinima();
}

void ListBoxModel::RebuildIndex() {
    const std::size_t count = m_items.size();
    m_index.resize(count);
    // Folded order is list order for most lists of ASCII names; that is seen pair by pair, on
    // every core and without making the folded texts, which then need not be made at all.
    std::atomic<bool> inOrder = true;
    ForEachChunk(count, kFillChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = std::max<std::size_t>(begin, 1); i < end && inOrder; ++i) {
            const int row = static_cast<int>(i);
            if (!AsciiInFoldedOrder(Text(row - 1), Text(row))) inOrder = false;
        }
    });
    if (inOrder) {
        std::iota(m_index.begin(), m_index.end(), 0);
    } else {
        std::vector<std::string> folds(count);
        ForEachChunk(count, kFillChunk, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) folds[i] = FoldKey(Text(static_cast<int>(i)));
        });
        const std::vector<std::uint32_t> order = StableOrderByBytes(
            count, [&folds](std::size_t i) -> const std::string& { return folds[i]; });
        for (std::size_t i = 0; i < count; ++i) m_index[i] = static_cast<int>(order[i]);
    }
    RebuildMinima();
}

void ListBoxModel::RebuildMinima() {
    const std::size_t n = m_index.size();
    m_minima.assign(2 * n, 0);
    for (std::size_t i = 0; i < n; ++i) m_minima[n + i] = m_index[i];
    for (std::size_t i = n; i-- > 1;) m_minima[i] = std::min(m_minima[2 * i], m_minima[2 * i + 1]);
}

int ListBoxModel::SmallestRow(std::size_t begin, std::size_t end) const {
    const std::size_t n = m_index.size();
    int smallest = -1;
    const auto take = [&](std::size_t node) {
        if (smallest < 0 || m_minima[node] < smallest) smallest = m_minima[node];
    };
    for (begin += n, end += n; begin < end; begin /= 2, end /= 2) {
        if (begin & 1) take(begin++);
        if (end & 1) take(--end);
    }
    return smallest;
}

int ListBoxModel::FindData(std::int32_t data) const {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [data](const Item& item) { return item.data == data; });
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

int ListBoxModel::FindPrefix(int start, const std::string& prefix) const {
    const int count = Count();
    if (count == 0) return -1;
    const int first = (start < 0 || start >= count) ? 0 : start;
    if (m_filling) {
        for (int step = 0; step < count; ++step) {
            const int i = (first + step) % count;
            if (platform::text::StartsWithIgnoreCase(Text(i), prefix)) return i;
        }
        return -1;
    }
    const std::string key = FoldKey(prefix);
    // The texts of the few entries a binary search meets are folded as it meets them.
    const auto starts = [this, &key](int entry) {
        return FoldKey(Text(entry)).compare(0, key.size(), key) == 0;
    };
    // The matches form one run in folded order; list order is another, so the answer is the
    // run's first row at or after `first`, else its first row.
    const auto low = std::lower_bound(
        m_index.begin(), m_index.end(), key,
        [this](int entry, const std::string& k) { return FoldKey(Text(entry)) < k; });
    const auto high = std::partition_point(low, m_index.end(), starts);
    const int firstRow = SmallestRow(static_cast<std::size_t>(low - m_index.begin()),
                                     static_cast<std::size_t>(high - m_index.begin()));
    // From the top, the run's first row is the answer; from further down, the rows are looked
    // at one by one.
    if (firstRow >= first) return firstRow;
    int firstFromStart = -1;
    for (auto it = low; it != high; ++it) {
        if (*it >= first && (firstFromStart < 0 || *it < firstFromStart)) firstFromStart = *it;
    }
    return firstFromStart >= 0 ? firstFromStart : firstRow;
}

void ListBoxModel::BeginFill() {
    if (m_filling) return;
    beginResetModel();
    m_filling = true;
    m_fillInOrder = false;
}

void ListBoxModel::FillInOrder() {
    if (TakesListOrder()) m_fillInOrder = true;
}

void ListBoxModel::EndFill() {
    if (!m_filling) return;
    if (m_sorted && !m_fillInOrder) SortFilled();
    RebuildIndex();
    m_filling = false;
    m_fillInOrder = false;
    endResetModel();
}

// Sorts the filled items by collation key. The keys cost the most of a fill; each is made on
// its own, so they are made on every core, and they go once the items are in order.
void ListBoxModel::SortFilled() {
    std::vector<std::string> keys(m_items.size());
    ForEachChunk(m_items.size(), kFillChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            keys[i] = platform::text::CollationKey(Text(static_cast<int>(i)));
    });
    const std::vector<std::uint32_t> order = StableOrderByBytes(
        keys.size(), [&keys](std::size_t i) -> const std::string& { return keys[i]; });
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (const std::uint32_t index : order) sorted.push_back(m_items[index]);
    m_items = std::move(sorted);
}

}  // namespace ui
