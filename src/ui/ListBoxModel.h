#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The items of a list box: text and 32-bit item data, kept in the user's collation order when
// sorted (a new item goes after the items equal to it). During a fill the items are collected
// unsorted and sorted once at its end, so large lists fill quickly; a fill said to come in order
// is not sorted at all. The texts sit in one block, each item being its place there and its
// data; a text becomes a QString only when the view asks for it, as it paints. An index of the
// rows in case-folded order answers prefix searches without a scan of the items.
class ListBoxModel final : public QAbstractListModel {
  public:
    explicit ListBoxModel(bool sorted, QObject* parent = nullptr);

    // Without the base's virtual rowCount and columnCount calls: the view asks for the index of
    // every row each time it lays the list out.
    QModelIndex index(int row, int column = 0,
                      const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int Add(std::string_view text);
    bool Remove(int index);
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsValid(int index) const { return index >= 0 && index < Count(); }
    std::string_view Text(int index) const {
        const Item& item = m_items[Index(index)];
        return std::string_view(m_texts).substr(item.offset, item.size);
    }
    std::int32_t Data(int index) const { return m_items[Index(index)].data; }
    void SetData(int index, std::int32_t data) { m_items[Index(index)].data = data; }
    // The first item with the data; -1 when none.
    int FindData(std::int32_t data) const;

    // First item at or after `start`, wrapping, whose text begins with `prefix` ignoring case;
    // -1 when none.
    int FindPrefix(int start, const std::string& prefix) const;

    void BeginFill();
    // The items added from now until EndFill come in list order (see AddressList::FillInOrder).
    void FillInOrder();
    bool TakesListOrder() const { return m_sorted && m_filling && m_items.empty(); }
    void EndFill();
    bool IsFilling() const { return m_filling; }

  private:
    struct Item {
        std::size_t offset = 0;  // of the text in m_texts
        std::uint32_t size = 0;
        std::int32_t data = 0;
    };
    static std::size_t Index(int index) { return static_cast<std::size_t>(index); }
    Item Store(std::string_view text);
    // Drops the texts of removed items once they outweigh the living ones.
    void CompactTexts();
    void SortFilled();
    void IndexInserted(int row);
    void IndexRemoved(int row);
    void RebuildIndex();
    // The smallest row among the index entries [begin, end), by the tree of minima.
    int SmallestRow(std::size_t begin, std::size_t end) const;
    void RebuildMinima();

    bool m_sorted;
    bool m_filling = false;
    // The fill comes in order and began on an empty list.
    bool m_fillInOrder = false;
    std::vector<Item> m_items;
    std::string m_texts;
    std::size_t m_deadBytes = 0;
    // The rows in the order of their folded texts (equal ones by row), so the items that begin
    // with a prefix are one run of it.
    std::vector<int> m_index;
    // A tree of the smallest row over spans of the index (leaves at size() + i), so a prefix
    // shared by many items finds its first row in logarithmic time.
    std::vector<int> m_minima;
};

}  // namespace ui
