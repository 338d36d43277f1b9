/*
 * Puts list-view calls in front of a QTreeView and its ListViewModel. Calls about rows and columns
 * start from Model(), which answers null without a window or off a matching model; they then
 * return a neutral value such as -1, 0 or false. Changes to the rows, their texts and the
 * selection hold a QuietUpdate while the model or selection works. A sort copies keys paired with
 * row numbers out of the model, orders the copies, and hands the resulting row numbers to
 * ApplyOrder.
 */
#include "ui/CListView.h"

#include "ui/Notifications.h"
#include "ui/QuietUpdate.h"
#include "ui/ResourceImages.h"
#include "ui/UiThread.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace ui {
namespace {

Qt::Alignment AlignmentOf(int format) {
    switch (format) {
        case LVCFMT_RIGHT:
            return Qt::AlignRight | Qt::AlignVCenter;
        case LVCFMT_CENTER:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A row may hold fewer texts than the list has columns: with one text, column 3 reads as the
// shared empty string. The reference otherwise points into the row, so it must not be kept across
// a change to the rows.
const std::string& TextOf(const ListViewItem& item, std::size_t column) {
    static const std::string kEmpty;
    return column < item.texts.size() ? item.texts[column] : kEmpty;
}

// The width a column's heading needs to show its text whole; the program's widths are never
// less, so a heading never reads cut.
int HeadingWidth(const QTreeView* view, int column) {
    return view->header()->sectionSizeHint(column);
}

}  // namespace

void TrackSelectedRow(const NMLISTVIEW& change, int& remembered) {
    // The whole new state is compared, not single bits: a row selected without the focus leaves
    // the remembered row alone.
    if (change.code == LVN_ITEMCHANGED && change.uNewState == (LVIS_SELECTED | LVIS_FOCUSED))
        remembered = change.iItem;
}

QTreeView* CListView::GetTreeView() const { return qobject_cast<QTreeView*>(m_widget.data()); }

ListViewModel* CListView::Model() const {
    AssertUserInterfaceThread();
    QTreeView* view = GetTreeView();
    // A non-null answer also proves that GetTreeView() is not null, and callers use the view
    // without testing it again.
    return view != nullptr ? dynamic_cast<ListViewModel*>(view->model()) : nullptr;
}

int CListView::InsertColumn(int column, const std::string& heading, int format, int width) {
    ListViewModel* model = Model();
    if (model == nullptr) return -1;
    QTreeView* view = GetTreeView();
    // The header moves the sections after the new one on, widths and all.
    const int at = model->InsertColumn(column, heading, AlignmentOf(format));
    // The width goes to the index the model answered, which need not be the one asked for. With a
    // heading that needs 80 pixels, a width of 50 becomes 80.
    view->header()->resizeSection(at, qMax(width, HeadingWidth(view, at)));
    view->setHeaderHidden(false);
    return at;
}

int CListView::GetColumnCount() const {
    ListViewModel* model = Model();
    return model != nullptr ? model->ColumnsInserted() : 0;
}

int CListView::GetColumnWidth(int column) const {
    QTreeView* view = GetTreeView();
    if (view == nullptr || column < 0 || column >= GetColumnCount()) return 0;
    return view->columnWidth(column);
}

bool CListView::SetColumnWidth(int column, int width) {
    QTreeView* view = GetTreeView();
    if (view == nullptr || column < 0 || column >= GetColumnCount()) return false;
    // A width of 0 gives the heading's width, so a column cannot be hidden this way.
    view->setColumnWidth(column, qMax(width, HeadingWidth(view, column)));
    return true;
}

int CListView::GetStringWidth(const std::string& text) const {
    QTreeView* view = GetTreeView();
    // This is the bare advance of the text; a column sized to it still needs room for the cell's
    // margins.
    return view != nullptr ? view->fontMetrics().horizontalAdvance(QString::fromStdString(text))
                           : 0;
}

void CListView::SetImageList(const CImageList& images) {
    ListViewModel* model = Model();
    if (model == nullptr) return;
    std::vector<QIcon> icons;
    // Icons are gathered in image order, since a row refers to its picture by number.
    for (int i = 0; i < images.GetImageCount(); ++i) icons.push_back(images.GetIcon(i));
    // A list not yet created has no size to give, so the view keeps its icon size.
    if (images.IsCreated()) GetTreeView()->setIconSize(images.GetImageSize());
    model->SetIcons(std::move(icons));
}

void CListView::SetSmallIcons(CImageList& images, std::initializer_list<int> iconIds) {
    // Once `images` is created, iconIds is no longer read; passing other numbers later changes
    // nothing.
    if (!images.IsCreated()) {
        images.Create(16, 16);
        for (const int id : iconIds) images.Add(LoadTemplateIcon(id));
    }
    SetImageList(images);
}

int CListView::InsertItem(int index, const std::string& text, int image) {
    // A batch of one row, so single and bulk insertion share one path. The row starts with a text
    // for column 0 only.
    std::vector<ListViewItem> items(1);
    items.front().texts.push_back(text);
    items.front().image = image;
    return InsertItems(index, std::move(items));
}

int CListView::InsertItems(int index, std::vector<ListViewItem> items) {
    ListViewModel* model = Model();
    if (model == nullptr) return -1;
    // The guard needs a name: it has to live until the model's call has returned, and an unnamed
    // temporary would end on this line.
    const QuietUpdate quiet(m_widget);
    return model->InsertRows(index, std::move(items));
}

bool CListView::SetItemText(int item, int subItem, const std::string& text) {
    ListViewModel* model = Model();
    if (model == nullptr || subItem >= GetColumnCount()) return false;
    const QuietUpdate quiet(m_widget);
    return model->SetText(item, subItem, text);
}

std::string CListView::GetItemText(int item, int subItem) const {
    ListViewModel* model = Model();
    // subItem needs no upper limit, because TextOf answers an empty text beyond the row's own. The
    // caller gets a copy, which outlives the row.
    if (model == nullptr || !model->IsValid(item) || subItem < 0) return {};
    return TextOf(model->Row(item), static_cast<std::size_t>(subItem));
}

bool CListView::SetItemData(int item, std::int32_t data) {
    ListViewModel* model = Model();
    if (model == nullptr || !model->IsValid(item)) return false;
    model->SetData(item, data);
    return true;
}

std::int32_t CListView::GetItemData(int item) const {
    ListViewModel* model = Model();
    // An item whose data is 0 and an item that does not exist give the same answer.
    return model != nullptr && model->IsValid(item) ? model->Row(item).data : 0;
}

int CListView::FindItemData(std::int32_t data) const {
    ListViewModel* model = Model();
    return model != nullptr ? model->FindData(data) : -1;
}

int CListView::GetItemImage(int item) const {
    ListViewModel* model = Model();
    return model != nullptr && model->IsValid(item) ? model->Row(item).image : -1;
}

int CListView::GetItemCount() const {
    ListViewModel* model = Model();
    return model != nullptr ? model->Count() : 0;
}

bool CListView::DeleteItem(int item) {
    ListViewModel* model = Model();
    if (model == nullptr) return false;
    const QuietUpdate quiet(m_widget);
    return model->RemoveRow(item);
}

bool CListView::DeleteAllItems() {
    ListViewModel* model = Model();
    if (model == nullptr) return false;
    const QuietUpdate quiet(m_widget);
    model->Clear();
    return true;
}

int CListView::GetNextItem(int start, int flags) const {
    ListViewModel* model = Model();
    if (model == nullptr) return -1;
    // Without LVNI_SELECTED this is plain counting: with 3 rows, start -1 gives 0 and start 2
    // gives -1.
    if ((flags & LVNI_SELECTED) == 0) return start + 1 < model->Count() ? start + 1 : -1;
    int next = -1;
    // The selection is not handed out in row order, so the smallest row above start is searched
    // for. With rows 7, 2 and 5 selected, start 2 gives 5. To walk the selection, pass each answer
    // back as the next start until -1; every step scans the whole selection.
    for (const QModelIndex& index : GetTreeView()->selectionModel()->selectedRows()) {
        if (index.row() > start && (next < 0 || index.row() < next)) next = index.row();
    }
    return next;
}

void CListView::SetSelection(int item) {
    ListViewModel* model = Model();
    if (model == nullptr) return;
    const QuietUpdate quiet(m_widget);
    QItemSelectionModel* selection = GetTreeView()->selectionModel();
    // Cleared before the row is checked, so that -1 or a row out of range leaves nothing selected.
    // The current index stays where it was in that case.
    selection->clearSelection();
    if (!model->IsValid(item)) return;
    // Moves the current index as well as the selection, so keyboard movement goes on from this
    // row.
    selection->setCurrentIndex(model->index(item, 0),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CListView::EnsureVisible(int item) {
    ListViewModel* model = Model();
    // The default scroll hint moves the view no further than needed, and not at all for a row in
    // full view.
    if (model != nullptr && model->IsValid(item)) GetTreeView()->scrollTo(model->index(item, 0));
}

std::vector<std::pair<std::int32_t, int>> CListView::DataKeys() const {
    std::vector<std::pair<std::int32_t, int>> keys;
    if (ListViewModel* model = Model()) {
        keys.reserve(static_cast<std::size_t>(model->Count()));
        // Keys are taken in row order; the stable sort relies on this to keep rows with equal data
        // in their present order.
        for (int row = 0; row < model->Count(); ++row) keys.emplace_back(model->Row(row).data, row);
    }
    return keys;
}

std::vector<std::pair<std::string, int>> CListView::ColumnKeys(int column) const {
    std::vector<std::pair<std::string, int>> keys;
    ListViewModel* model = Model();
    // A negative column gives no keys; the empty order then fails ApplyOrder's length check and a
    // filled list stays as it is. A column past the last gives each row an empty key, so a stable
    // sort by those texts changes nothing either.
    if (model == nullptr || column < 0) return keys;
    keys.reserve(static_cast<std::size_t>(model->Count()));
    for (int row = 0; row < model->Count(); ++row)
        keys.emplace_back(TextOf(model->Row(row), static_cast<std::size_t>(column)), row);
    return keys;
}

void CListView::SortItemsByColumn(int column, bool descending) {
    // The three arguments select the template overload. Bytes compare as unsigned values, so "Zoe"
    // comes before "anna".
    SortItemsByColumn(
        column, [](const std::string& a, const std::string& b) { return a.compare(b); },
        descending);
}

void CListView::ApplyOrder(const std::vector<int>& order) {
    ListViewModel* model = Model();
    // Each entry is the old row number for that new position: texts "c", "a", "b" sorted upwards
    // give {1, 2, 0}. Only the length is checked here; the entries must name each row once, as
    // OrderOf's do.
    if (model == nullptr || order.size() != static_cast<std::size_t>(model->Count())) return;
    const QuietUpdate quiet(m_widget);
    model->Reorder(order);
}

}  // namespace ui
