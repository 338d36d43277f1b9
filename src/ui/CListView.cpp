#include "ui/CListView.h"

#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr const char* kQuiet = "velmoraQuiet";

// Programmatic changes set the quiet mark that the notification hooks look at.
class QuietScope {
  public:
    explicit QuietScope(QTreeWidget* tree) : m_tree(tree) {
        m_tree->setProperty(kQuiet, m_tree->property(kQuiet).toInt() + 1);
    }
    ~QuietScope() { m_tree->setProperty(kQuiet, m_tree->property(kQuiet).toInt() - 1); }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

  private:
    QTreeWidget* m_tree;
};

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

}  // namespace

bool CListView::IsQuiet(const QTreeWidget* tree) { return tree->property(kQuiet).toInt() > 0; }

QTreeWidget* CListView::GetTreeWidget() const {
    return qobject_cast<QTreeWidget*>(m_widget.data());
}

int CListView::InsertColumn(int column, const std::string& heading, int format, int width) {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr) return -1;
    QTreeWidgetItem* header = tree->headerItem();
    const int existing = tree->property("velmoraColumns").toInt();
    const int at = qBound(0, column, existing);
    tree->setColumnCount(existing + 1);
    for (int c = existing; c > at; --c) {
        header->setText(c, header->text(c - 1));
        header->setTextAlignment(c, Qt::Alignment(header->textAlignment(c - 1)));
        tree->setColumnWidth(c, tree->columnWidth(c - 1));
    }
    header->setText(at, QString::fromStdString(heading));
    header->setTextAlignment(at, AlignmentOf(format));
    tree->setColumnWidth(at, width);
    tree->setProperty("velmoraColumns", existing + 1);
    tree->setHeaderHidden(false);
    return at;
}

int CListView::GetColumnCount() const {
    QTreeWidget* tree = GetTreeWidget();
    return tree != nullptr ? tree->property("velmoraColumns").toInt() : 0;
}

void CListView::SetImageList(const CImageList& images) {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr) return;
    QList<QVariant> icons;
    for (int i = 0; i < images.GetImageCount(); ++i) icons.append(images.GetIcon(i));
    tree->setProperty("velmoraImages", icons);
    if (images.IsCreated()) tree->setIconSize(images.GetImageSize());
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const int image = item->data(0, kImageRole).toInt();
        item->setIcon(0, images.GetIcon(image));
    }
}

int CListView::InsertItem(int index, const std::string& text, int image) {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr) return -1;
    const QuietScope quiet(tree);
    const int at = qBound(0, index, tree->topLevelItemCount());
    auto* item = new QTreeWidgetItem();
    item->setText(0, QString::fromStdString(text));
    item->setData(0, kDataRole, 0);
    item->setData(0, kImageRole, image);
    const QList<QVariant> icons = tree->property("velmoraImages").toList();
    if (image >= 0 && image < icons.size()) item->setIcon(0, icons[image].value<QIcon>());
    tree->insertTopLevelItem(at, item);
    return at;
}

bool CListView::SetItemText(int item, int subItem, const std::string& text) {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr || subItem < 0 || subItem >= GetColumnCount()) return false;
    QTreeWidgetItem* row = tree->topLevelItem(item);
    if (row == nullptr) return false;
    row->setText(subItem, QString::fromStdString(text));
    return true;
}

std::string CListView::GetItemText(int item, int subItem) const {
    QTreeWidget* tree = GetTreeWidget();
    QTreeWidgetItem* row = tree != nullptr ? tree->topLevelItem(item) : nullptr;
    return row != nullptr ? row->text(subItem).toStdString() : std::string();
}

bool CListView::SetItemData(int item, std::int32_t data) {
    QTreeWidget* tree = GetTreeWidget();
    QTreeWidgetItem* row = tree != nullptr ? tree->topLevelItem(item) : nullptr;
    if (row == nullptr) return false;
    row->setData(0, kDataRole, data);
    return true;
}

std::int32_t CListView::GetItemData(int item) const {
    QTreeWidget* tree = GetTreeWidget();
    QTreeWidgetItem* row = tree != nullptr ? tree->topLevelItem(item) : nullptr;
    return row != nullptr ? row->data(0, kDataRole).toInt() : 0;
}

int CListView::GetItemImage(int item) const {
    QTreeWidget* tree = GetTreeWidget();
    QTreeWidgetItem* row = tree != nullptr ? tree->topLevelItem(item) : nullptr;
    return row != nullptr ? row->data(0, kImageRole).toInt() : -1;
}

int CListView::GetItemCount() const {
    QTreeWidget* tree = GetTreeWidget();
    return tree != nullptr ? tree->topLevelItemCount() : 0;
}

bool CListView::DeleteItem(int item) {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr || tree->topLevelItem(item) == nullptr) return false;
    const QuietScope quiet(tree);
    delete tree->takeTopLevelItem(item);
    return true;
}

bool CListView::DeleteAllItems() {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr) return false;
    const QuietScope quiet(tree);
    tree->clear();
    return true;
}

int CListView::GetNextItem(int start, int flags) const {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr) return -1;
    for (int i = start + 1; i < tree->topLevelItemCount(); ++i) {
        if ((flags & LVNI_SELECTED) == 0 || tree->topLevelItem(i)->isSelected()) return i;
    }
    return -1;
}

void CListView::SetSelection(int item) {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr) return;
    const QuietScope quiet(tree);
    tree->clearSelection();
    if (QTreeWidgetItem* row = tree->topLevelItem(item)) {
        tree->setCurrentItem(row);
        row->setSelected(true);
    }
}

void CListView::EnsureVisible(int item) {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr) return;
    if (QTreeWidgetItem* row = tree->topLevelItem(item)) tree->scrollToItem(row);
}

void CListView::SortItems(const std::function<int(std::int32_t, std::int32_t)>& compare) {
    QTreeWidget* tree = GetTreeWidget();
    if (tree == nullptr) return;
    const QuietScope quiet(tree);
    std::vector<QTreeWidgetItem*> rows;
    while (tree->topLevelItemCount() > 0) rows.push_back(tree->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return compare(a->data(0, kDataRole).toInt(), b->data(0, kDataRole).toInt()) < 0;
    });
    for (QTreeWidgetItem* row : rows) tree->addTopLevelItem(row);
}

}  // namespace ui
