/*
 * Drives a QListView and its ListBoxModel as a list box. Both are looked up from the attached
 * widget when needed, and if either is missing the functions answer LB_ERR, an empty value or
 * nothing. Outside a fill, insertions, deletions and selection changes run under a QuietUpdate.
 * BeginFill, the additions and EndFill belong together; between them, selecting an item and
 * finding one by data or by point answer LB_ERR.
 */
#include "ui/CListBox.h"

#include "ui/ListBoxModel.h"
#include "ui/QuietUpdate.h"

#include <QItemSelectionModel>
#include <QListView>

namespace ui {

QListView* CListBox::GetListView() const { return qobject_cast<QListView*>(m_widget.data()); }

ListBoxModel* CListBox::Model() const {
    QListView* view = GetListView();
    return view != nullptr ? dynamic_cast<ListBoxModel*>(view->model()) : nullptr;
}

int CListBox::AddString(const std::string& text) {
    ListBoxModel* model = Model();
    if (model == nullptr) return LB_ERR;
    // A fill tells the view nothing until it ends, so there is nothing to quiet.
    if (model->IsFilling()) return model->Add(text);
    const QuietUpdate quiet(m_widget);
    return model->Add(text);
}

void CListBox::AddItem(std::string_view text, std::int32_t data) {
    // Skips the view and model lookup for every item of a fill. The pointer is a QPointer, so it
    // turns null if the model is deleted meanwhile.
    if (m_fillModel != nullptr && m_fillModel->IsFilling()) {
        m_fillModel->SetData(m_fillModel->Add(text), data);
        return;
    }
    // If AddString fails for want of a model, SetItemData fails the same way and nothing is
    // stored.
    SetItemData(AddString(std::string(text)), data);
}

int CListBox::DeleteString(int index) {
    ListBoxModel* model = Model();
    if (model == nullptr) return LB_ERR;
    const QuietUpdate quiet(m_widget);
    // The view would move the selection to a neighbour; a deleted selected item leaves none.
    if (!model->IsFilling() && GetCurSel() == index) GetListView()->selectionModel()->clear();
    // The count is taken after the removal: deleting one of three items answers 2.
    return model->Remove(index) ? model->Count() : LB_ERR;
}

void CListBox::ResetContent() {
    if (ListBoxModel* model = Model()) {
        const QuietUpdate quiet(m_widget);
        model->Clear();
    }
}

int CListBox::GetCount() const {
    ListBoxModel* model = Model();
    return model != nullptr ? model->Count() : 0;
}

std::string CListBox::GetText(int index) const {
    ListBoxModel* model = Model();
    return model != nullptr && model->IsValid(index) ? std::string(model->Text(index))
                                                     : std::string();
}

std::int32_t CListBox::GetItemData(int index) const {
    ListBoxModel* model = Model();
    // LB_ERR is -1, so an item whose data is -1 looks the same as a bad index.
    return model != nullptr && model->IsValid(index) ? model->Data(index) : LB_ERR;
}

int CListBox::SetItemData(int index, std::int32_t data) {
    ListBoxModel* model = Model();
    if (model == nullptr || !model->IsValid(index)) return LB_ERR;
    model->SetData(index, data);
    return 0;
}

int CListBox::FindItemData(std::int32_t data) const {
    ListBoxModel* model = Model();
    if (model == nullptr || model->IsFilling()) return LB_ERR;
    const int found = model->FindData(data);
    return found < 0 ? LB_ERR : found;
}

int CListBox::SetCurSel(int index) {
    ListBoxModel* model = Model();
    QListView* view = GetListView();
    // Model answers null whenever there is no view, so this test covers the view as well.
    if (model == nullptr || model->IsFilling()) return LB_ERR;
    const QuietUpdate quiet(m_widget);
    QItemSelectionModel* selection = view->selectionModel();
    // Any invalid index clears the selection, but only -1 counts as success: 5 in a list of three
    // items answers LB_ERR.
    if (!model->IsValid(index)) {
        selection->clear();
        return index == -1 ? 0 : LB_ERR;
    }
    const QModelIndex item = model->index(index);
    // Moves the current item along with the selection, so the keyboard continues from the selected
    // item.
    selection->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(item);
    return index;
}

int CListBox::GetCurSel() const {
    QListView* view = GetListView();
    if (view == nullptr || Model() == nullptr || Model()->IsFilling()) return LB_ERR;
    // Asks for the selected rows and not the current item, which can exist without being selected.
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? LB_ERR : rows.first().row();
}

int CListBox::FindStringPrefix(int startAfter, const std::string& text) const {
    ListBoxModel* model = Model();
    if (model == nullptr) return LB_ERR;
    // The search starts one past the given item: -1 starts at item 0, and 2 starts at item 3.
    return model->FindPrefix(startAfter < 0 ? 0 : startAfter + 1, text);
}

int CListBox::ItemFromPoint(QPoint point, bool* outside) const {
    QListView* view = GetListView();
    ListBoxModel* model = Model();
    // Only a direct hit below changes this to false; the nearest-item answers leave it true.
    if (outside != nullptr) *outside = true;
    if (view == nullptr || model == nullptr || model->Count() == 0 || model->IsFilling())
        return LB_ERR;
    // indexAt expects viewport coordinates: with the viewport at (1, 1), the point (12, 7) becomes
    // (11, 6).
    const QPoint inViewport = point - view->viewport()->pos();
    const QModelIndex hit = view->indexAt(inViewport);
    if (hit.isValid()) {
        if (outside != nullptr) *outside = false;
        return hit.row();
    }
    // Nearest: the item in the point's row band, else the last or the top item.
    const int x = qBound(0, inViewport.x(), qMax(0, view->viewport()->width() - 1));
    // With x pulled into the viewport, a point beside a row still finds it: in a viewport 200
    // wide, -5 becomes 0 and 210 becomes 199.
    const QModelIndex inRow = view->indexAt(QPoint(x, inViewport.y()));
    if (inRow.isValid()) return inRow.row();
    const QRect last = view->visualRect(model->index(model->Count() - 1));
    // A point level with the top of the last item or lower belongs to that item. Otherwise the
    // item at the viewport's upper edge is taken, which in a scrolled list need not be item 0.
    if (inViewport.y() >= last.top()) return model->Count() - 1;
    const QModelIndex top = view->indexAt(QPoint(x, 0));
    return top.isValid() ? top.row() : 0;
}

void CListBox::BeginFill() {
    if (ListBoxModel* model = Model()) {
        const QuietUpdate quiet(m_widget);
        // The selection is not restored by EndFill, so a caller that wants one sets it after the
        // fill.
        GetListView()->selectionModel()->clear();
        model->BeginFill();
        m_fillModel = model;
    }
}

bool CListBox::TakesListOrder() const {
    ListBoxModel* model = Model();
    return model != nullptr && model->TakesListOrder();
}

void CListBox::FillInOrder() {
    if (ListBoxModel* model = Model()) model->FillInOrder();
}

void CListBox::EndFill() {
    // Cleared before the model is looked up, so AddItem returns to its normal path even if the
    // model is gone.
    m_fillModel = nullptr;
    if (ListBoxModel* model = Model()) {
        const QuietUpdate quiet(m_widget);
        model->EndFill();
    }
}

}  // namespace ui
