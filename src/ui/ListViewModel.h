#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

// One row of a list view: the texts of its columns (missing ones are empty), the image in the
// first column (-1: none) and the 32-bit item data.
struct ListViewItem {
    std::vector<std::string> texts;
    int image = -1;
    std::int32_t data = 0;
};

// The rows of a report-mode list view as a table model. Rows live in one vector, so bulk
// inserts and sorts move each row once; an index from item data to the first row holding it is
// rebuilt lazily after changes that shift rows.
class ListViewModel final : public QAbstractTableModel {
  public:
    explicit ListViewModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Adds a column at `at` (clamped), shifting the texts of the columns after it.
    int InsertColumn(int at, const std::string& heading, Qt::Alignment alignment);
    void SetIcons(std::vector<QIcon> icons);

    // Inserts the rows before `at` (clamped); answers the first new row.
    int InsertRows(int at, std::vector<ListViewItem> rows);
    bool RemoveRow(int row);
    void Clear();

    int Count() const { return static_cast<int>(m_rows.size()); }
    int ColumnsInserted() const { return static_cast<int>(m_columns.size()); }
    bool IsValid(int row) const { return row >= 0 && row < Count(); }
    const ListViewItem& Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    bool SetText(int row, int column, const std::string& text);
    void SetData(int row, std::int32_t data);
    // The first row whose item data is `data`, -1 when none.
    int FindData(std::int32_t data) const;

    // Puts the rows in the order given (order[i] is the row that becomes row i, each row once);
    // selection and current row follow their rows.
    void Reorder(const std::vector<int>& order);

  private:
    struct Column {
        QString heading;
        Qt::Alignment alignment;
    };
    void IndexAppended(int from) const;

    std::vector<Column> m_columns;
    std::vector<QIcon> m_icons;
    std::vector<ListViewItem> m_rows;
    mutable std::unordered_map<std::int32_t, int> m_byData;
    mutable bool m_indexValid = true;
};

}  // namespace ui
