#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// The items of a list box: text and 32-bit item data, kept in the user's collation order when
// sorted (a new item goes after the items equal to it). During a fill the items are collected
// unsorted and sorted once at its end, so large lists fill quickly. An index of the case-folded
// texts answers prefix searches without a scan of the items.
class ListBoxModel final : public QAbstractListModel {
  public:
    explicit ListBoxModel(bool sorted, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int Add(const std::string& text);
    bool Remove(int index);
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsValid(int index) const { return index >= 0 && index < Count(); }
    const std::string& Text(int index) const { return m_items[Index(index)].text; }
    std::int32_t Data(int index) const { return m_items[Index(index)].data; }
    void SetData(int index, std::int32_t data) { m_items[Index(index)].data = data; }
    // The first item with the data; -1 when none.
    int FindData(std::int32_t data) const;

    // First item at or after `start`, wrapping, whose text begins with `prefix` ignoring case;
    // -1 when none.
    int FindPrefix(int start, const std::string& prefix) const;

    void BeginFill();
    void EndFill();
    bool IsFilling() const { return m_filling; }

  private:
    struct Item {
        std::string text;
        std::string key;  // collation key
        std::int32_t data = 0;
    };
    // An item's folded text and its row; the index keeps these in folded order, so the items
    // that begin with a prefix are one run of it.
    struct Folded {
        std::string fold;
        int row = 0;
    };
    static std::size_t Index(int index) { return static_cast<std::size_t>(index); }
    void MakeFilledKeys();
    void SortFilled();
    void IndexInserted(int row);
    void IndexRemoved(int row);
    void RebuildIndex();
    // The smallest row among the index entries [begin, end), by the tree of minima.
    int SmallestRow(std::size_t begin, std::size_t end) const;
    void RebuildMinima();

    bool m_sorted;
    bool m_filling = false;
    std::vector<Item> m_items;
    std::vector<Folded> m_index;
    // A tree of the smallest row over spans of the index (leaves at size() + i), so a prefix
    // shared by many items finds its first row in logarithmic time.
    std::vector<int> m_minima;
};

}  // namespace ui
