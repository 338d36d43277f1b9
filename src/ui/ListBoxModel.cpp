#include "ui/ListBoxModel.h"

#include "platform/text/Collation.h"
#include "platform/text/Utf8.h"
#include "ui/ParallelChunks.h"

#include <algorithm>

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

// Case folding with a fast path for ASCII, the common case in large lists.
std::string FoldKey(const std::string& text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii) return platform::text::FoldCase(text);
    std::string key = text;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

}  // namespace

ListBoxModel::ListBoxModel(bool sorted, QObject* parent)
    : QAbstractListModel(parent), m_sorted(sorted) {}

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || m_filling ? 0 : Count();
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (m_filling || !index.isValid() || !IsValid(index.row())) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromStdString(m_items[Index(index.row())].text);
    return {};
}

int ListBoxModel::Add(const std::string& text) {
    // A filled item gets its key at the end of the fill, with the others at once.
    Item item{text, m_sorted && !m_filling ? platform::text::CollationKey(text) : std::string(), 0};
    if (m_filling || !m_sorted) {
        const int row = Count();
        if (!m_filling) beginInsertRows(QModelIndex(), row, row);
        m_items.push_back(std::move(item));
        if (!m_filling) {
            IndexInserted(row);
            endInsertRows();
        }
        return row;
    }
    const auto at =
        std::upper_bound(m_items.begin(), m_items.end(), item.key,
                         [](const std::string& key, const Item& other) { return key < other.key; });
    const int row = static_cast<int>(at - m_items.begin());
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(at, std::move(item));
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
    m_items.erase(m_items.begin() + index);
    if (!m_filling) endRemoveRows();
    return true;
}

void ListBoxModel::Clear() {
    if (!m_filling) beginResetModel();
    m_items.clear();
    m_index.clear();
    m_minima.clear();
    if (!m_filling) endResetModel();
}

// Keeps the index in step with an item inserted at `row`: later rows move down by one.
void ListBoxModel::IndexInserted(int row) {
    for (Folded& entry : m_index) {
        if (entry.row >= row) ++entry.row;
    }
    std::string fold = FoldKey(m_items[Index(row)].text);
    const auto at =
        std::upper_bound(m_index.begin(), m_index.end(), fold,
                         [](const std::string& f, const Folded& entry) { return f < entry.fold; });
    m_index.insert(at, Folded{std::move(fold), row});
    RebuildMinima();
}

void ListBoxModel::IndexRemoved(int row) {
    const std::string fold = FoldKey(m_items[Index(row)].text);
    auto at =
        std::lower_bound(m_index.begin(), m_index.end(), fold,
                         [](const Folded& entry, const std::string& f) { return entry.fold < f; });
    while (at != m_index.end() && at->row != row) ++at;
    if (at != m_index.end()) m_index.erase(at);
    for (Folded& entry : m_index) {
        if (entry.row > row) --entry.row;
    }
    RebuildMinima();
}

void ListBoxModel::RebuildIndex() {
    std::vector<Folded> folded(m_items.size());
    ForEachChunk(m_items.size(), kFillChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            folded[i] = Folded{FoldKey(m_items[i].text), static_cast<int>(i)};
    });
    const std::vector<std::uint32_t> order = StableOrderByBytes(
        folded.size(), [&folded](std::size_t i) -> const std::string& { return folded[i].fold; });
    m_index.clear();
    m_index.reserve(folded.size());
    for (const std::uint32_t i : order) m_index.push_back(std::move(folded[i]));
    RebuildMinima();
}

void ListBoxModel::RebuildMinima() {
    const std::size_t n = m_index.size();
    m_minima.assign(2 * n, 0);
    for (std::size_t i = 0; i < n; ++i) m_minima[n + i] = m_index[i].row;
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
            if (platform::text::StartsWithIgnoreCase(m_items[Index(i)].text, prefix)) return i;
        }
        return -1;
    }
    const std::string key = FoldKey(prefix);
    const auto starts = [&key](const Folded& entry) {
        return entry.fold.compare(0, key.size(), key) == 0;
    };
    // The matches form one run in folded order; list order is another, so the answer is the
    // run's first row at or after `first`, else its first row.
    const auto low =
        std::lower_bound(m_index.begin(), m_index.end(), key,
                         [](const Folded& entry, const std::string& k) { return entry.fold < k; });
    const auto high = std::partition_point(low, m_index.end(), starts);
    const int firstRow = SmallestRow(static_cast<std::size_t>(low - m_index.begin()),
                                     static_cast<std::size_t>(high - m_index.begin()));
    // From the top, the run's first row is the answer; from further down, the rows are looked
    // at one by one.
    if (firstRow >= first) return firstRow;
    int firstFromStart = -1;
    for (auto it = low; it != high; ++it) {
        if (it->row >= first && (firstFromStart < 0 || it->row < firstFromStart))
            firstFromStart = it->row;
    }
    return firstFromStart >= 0 ? firstFromStart : firstRow;
}

void ListBoxModel::BeginFill() {
    if (m_filling) return;
    beginResetModel();
    m_filling = true;
}

void ListBoxModel::EndFill() {
    if (!m_filling) return;
    if (m_sorted) {
        MakeFilledKeys();
        SortFilled();
    }
    RebuildIndex();
    m_filling = false;
    endResetModel();
}

// Collation keys cost the most of a fill; each is made on its own, so they are made on every core.
void ListBoxModel::MakeFilledKeys() {
    ForEachChunk(m_items.size(), kFillChunk, [this](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            m_items[i].key = platform::text::CollationKey(m_items[i].text);
    });
}

// Sorts the filled items by key.
void ListBoxModel::SortFilled() {
    const std::vector<std::uint32_t> order = StableOrderByBytes(
        m_items.size(), [this](std::size_t i) -> const std::string& { return m_items[i].key; });
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (const std::uint32_t index : order) sorted.push_back(std::move(m_items[index]));
    m_items = std::move(sorted);
}

}  // namespace ui
