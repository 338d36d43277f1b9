/*
 * Holds the rows and columns of a list view and announces each change of them to the attached
 * views through the model's begin and end calls or signals. Beside the rows it keeps a map from
 * item data to the first row with that data. Appending extends the map; a change that may shift
 * rows or alter their data only marks it stale, and the next FindData rebuilds it. Each change of
 * the rows must therefore either extend the map or clear m_indexValid before views are told that
 * it is complete.
 */
#include "ui/ListViewModel.h"

#include <algorithm>

namespace ui {

ListViewModel::ListViewModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int ListViewModel::columnCount(const QModelIndex& parent) const {
    // The view keeps one (unnamed) column before the first InsertColumn, as an empty report.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(m_columns.size()));
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
    // An index can outlive its row, so the row is checked against the current count too.
    if (!index.isValid() || !IsValid(index.row())) return {};
    const ListViewItem& row = Row(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return column < row.texts.size() ? QString::fromStdString(row.texts[column])
                                             : QString();
        case Qt::DecorationRole:
            // The image number comes with the row and may lie beyond the icons set so far; such a
            // row shows no icon until SetIcons brings enough of them.
            if (column == 0 && row.image >= 0 &&
                static_cast<std::size_t>(row.image) < m_icons.size())
                return m_icons[static_cast<std::size_t>(row.image)];
            return {};
        case Qt::TextAlignmentRole:
            if (column < m_columns.size()) return QVariant::fromValue(m_columns[column].alignment);
            return {};
        default:
            return {};
    }
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // With no columns inserted, section 0 is refused here too, so the placeholder column has no
    // heading.
    if (orientation != Qt::Horizontal || section < 0 ||
        static_cast<std::size_t>(section) >= m_columns.size())
        return {};
    const Column& column = m_columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return column.heading;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(column.alignment);
    return {};
}

int ListViewModel::InsertColumn(int at, const std::string& heading, Qt::Alignment alignment) {
    const int existing = static_cast<int>(m_columns.size());
    const int column = std::clamp(at, 0, existing);
    // The first column replaces the placeholder the view showed before.
    if (existing > 0) beginInsertColumns(QModelIndex(), column, column);
    m_columns.insert(m_columns.begin() + column,
                     Column{QString::fromStdString(heading), alignment});
    // A row with texts {"a", "b"} becomes {"a", "", "b"} for a column inserted at 1. A row holding
    // only {"a"} stays as it is, since a missing text already counts as empty.
    for (ListViewItem& row : m_rows) {
        if (static_cast<std::size_t>(column) < row.texts.size())
            row.texts.insert(row.texts.begin() + column, std::string());
    }
    if (existing > 0)
        endInsertColumns();
    else
        emit headerDataChanged(Qt::Horizontal, 0, 0);
    return column;
}

void ListViewModel::SetIcons(std::vector<QIcon> icons) {
    m_icons = std::move(icons);
    // Only column 0 carries icons, so just that column is repainted.
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::DecorationRole});
}

int ListViewModel::InsertRows(int at, std::vector<ListViewItem> rows) {
    const int first = std::clamp(at, 0, Count());
    if (rows.empty()) return first;
    const int count = static_cast<int>(rows.size());
    beginInsertRows(QModelIndex(), first, first + count - 1);
    // Taken before the insert, which changes Count(). Rows added at the end shift no others, so
    // the map stays right once they are entered.
    const bool appended = first == Count();
    m_rows.insert(m_rows.begin() + first, std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    if (appended)
        IndexAppended(first);
    else
        m_indexValid = false;
    endInsertRows();
    return first;
}

bool ListViewModel::RemoveRow(int row) {
    if (!IsValid(row)) return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    m_indexValid = false;
    endRemoveRows();
    return true;
}

void ListViewModel::Clear() {
    beginResetModel();
    m_rows.clear();
    m_byData.clear();
    // An empty map is exact for an empty list, so a refill by appending keeps it current without a
    // rebuild.
    m_indexValid = true;
    endResetModel();
}

bool ListViewModel::SetText(int row, int column, const std::string& text) {
    if (!IsValid(row) || column < 0 || static_cast<std::size_t>(column) >= m_columns.size())
        return false;
    std::vector<std::string>& texts = m_rows[static_cast<std::size_t>(row)].texts;
    // Texts are stored only as far as a row needs them: setting column 3 of a row with one text
    // grows it to four, the two between being empty.
    if (texts.size() <= static_cast<std::size_t>(column))
        texts.resize(static_cast<std::size_t>(column) + 1);
    texts[static_cast<std::size_t>(column)] = text;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

// The row must be valid, as it is not checked here. No view is notified because data() gives out
// the item data under no role.
void ListViewModel::SetData(int row, std::int32_t data) {
    ListViewItem& item = m_rows[static_cast<std::size_t>(row)];
    if (item.data == data) return;
    item.data = data;
    // One entry can't be patched: if rows 0 and 2 hold 7 and row 0 changes to 9, the answer for 7
    // becomes row 2, which the map never recorded.
    m_indexValid = false;
}

void ListViewModel::IndexAppended(int from) const {
    if (!m_indexValid) return;
    // Rows are entered in ascending order and try_emplace leaves an existing entry alone, so the
    // lowest row wins among duplicates.
    for (int row = from; row < Count(); ++row) m_byData.try_emplace(Row(row).data, row);
}

int ListViewModel::FindData(std::int32_t data) const {
    if (!m_indexValid) {
        m_byData.clear();
        m_byData.reserve(m_rows.size());
        // Set before the call, since IndexAppended does nothing while the map is marked stale.
        m_indexValid = true;
        IndexAppended(0);
    }
    const auto found = m_byData.find(data);
    return found != m_byData.end() ? found->second : -1;
}

// The order must name each row exactly once: rows are moved out of the old vector, so a repeated
// one would arrive emptied and an omitted one would be lost.
void ListViewModel::Reorder(const std::vector<int>& order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(m_rows.size());
    std::vector<ListViewItem> reordered;
    reordered.reserve(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The inverse of the order: {2, 0, 1} gives newRowOf {1, 2, 0}, so a selection on old row
        // 0 moves to row 1.
        newRowOf[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        reordered.push_back(std::move(m_rows[static_cast<std::size_t>(order[i])]));
    }
    m_rows = std::move(reordered);
    // Read after layoutAboutToBeChanged, since views and selection models may create persistent
    // indexes in answer to that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.append(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
    changePersistentIndexList(before, after);
    m_indexValid = false;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace ui
