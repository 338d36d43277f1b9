/*
 * Gives a QComboBox the calls and return values of a classic combo box. Each method fetches the
 * widget anew and answers CB_ERR, zero or an empty text when it is gone. Both ways of adding end
 * in InsertAt, which preserves the selection, and both searches go through FindAfter. Changes to
 * items or selection are made under a QuietUpdate.
 */
#include "ui/CComboBox.h"

#include "platform/text/Collation.h"
#include "platform/text/Utf8.h"
#include "ui/ListBoxModel.h"
#include "ui/QuietUpdate.h"

#include <QComboBox>

namespace ui {

QComboBox* CComboBox::GetComboBox() const { return qobject_cast<QComboBox*>(m_widget.data()); }

int CComboBox::AddString(const std::string& text) {
    QComboBox* combo = GetComboBox();
    if (combo == nullptr) return CB_ERR;
    int at = combo->count();
    if (combo->property("velmoraSorted").toBool()) {
        // Binary search for the first item that sorts after the text, so equal items keep the
        // order they were added in. Adding "Bert" to Anna, Bert, Carl: middle 1 is not greater, so
        // low becomes 2; middle 2 is Carl, so high becomes 2 and the new item goes to 2. This
        // relies on the items already being in order, which InsertString does not ensure.
        int low = 0;
        int high = combo->count();
        while (low < high) {
            const int middle = (low + high) / 2;
            if (platform::text::CollateLess(text, combo->itemText(middle).toStdString()))
                high = middle;
            else
                low = middle + 1;
        }
        at = low;
    }
    return InsertAt(combo, at, text);
}

int CComboBox::InsertString(int index, const std::string& text) {
    QComboBox* combo = GetComboBox();
    if (combo == nullptr || index > combo->count()) return CB_ERR;
    return InsertAt(combo, index < 0 ? combo->count() : index, text);
}

int CComboBox::InsertAt(QComboBox* combo, int at, const std::string& text) {
    const QuietUpdate quiet(combo);
    // Read before the insert, because Qt selects the first item put into an empty combo. With item
    // 2 selected, an insert at 1 moves the selection to 3, an insert at 3 leaves it at 2, and no
    // selection stays -1.
    const int selected = combo->currentIndex();
    combo->insertItem(at, QString::fromStdString(text));
    // Adding never selects: the platform's combo keeps its selection (or none).
    combo->setCurrentIndex(selected >= at && selected >= 0 ? selected + 1 : selected);
    return at;
}

int CComboBox::DeleteString(int index) {
    QComboBox* combo = GetComboBox();
    if (combo == nullptr || index < 0 || index >= combo->count()) return CB_ERR;
    const QuietUpdate quiet(combo);
    combo->removeItem(index);
    // Answers how many items are left, not the index.
    return combo->count();
}

void CComboBox::ResetContent() {
    if (QComboBox* combo = GetComboBox()) {
        const QuietUpdate quiet(combo);
        combo->clear();
    }
}

int CComboBox::GetCount() const {
    QComboBox* combo = GetComboBox();
    return combo != nullptr ? combo->count() : 0;
}

int CComboBox::GetCurSel() const {
    QComboBox* combo = GetComboBox();
    return combo != nullptr ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    QComboBox* combo = GetComboBox();
    if (combo == nullptr) return CB_ERR;
    const QuietUpdate quiet(combo);
    // Any index out of range clears the selection, so -1, the way to select nothing, answers
    // CB_ERR as well.
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

std::string CComboBox::GetLBText(int index) const {
    QComboBox* combo = GetComboBox();
    if (combo == nullptr || index < 0 || index >= combo->count()) return {};
    return combo->itemText(index).toStdString();
}

std::int32_t CComboBox::GetItemData(int index) const {
    QComboBox* combo = GetComboBox();
    if (combo == nullptr || index < 0 || index >= combo->count()) return CB_ERR;
    // An item without data reads as 0. Stored data of -1 cannot be told from CB_ERR.
    return combo->itemData(index).toInt();
}

int CComboBox::SetItemData(int index, std::int32_t data) {
    QComboBox* combo = GetComboBox();
    if (combo == nullptr || index < 0 || index >= combo->count()) return CB_ERR;
    combo->setItemData(index, data);
    return 0;
}

template <typename Matches>
int CComboBox::FindAfter(int startAfter, Matches matches) const {
    const int count = GetCount();
    // Any negative start becomes -1, so the first step lands on item 0 and the remainder below is
    // never negative.
    const int from = startAfter < 0 ? -1 : startAfter;
    for (int step = 1; step <= count; ++step) {
        // With 4 items and a start of 2 the order is 3, 0, 1, 2: the start item itself comes last,
        // so it is found when nothing else matches. An empty combo never enters the loop, which
        // also avoids a division by zero.
        const int i = (from + step) % count;
        if (matches(GetLBText(i))) return i;
    }
    return CB_ERR;
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
    return FindAfter(startAfter, [&text](const std::string& item) {
        return platform::text::EqualsIgnoreCase(item, text);
    });
}

int CComboBox::SelectString(int startAfter, const std::string& text) {
    // Unlike FindStringExact, the start of an item's text is enough here.
    const int found = FindAfter(startAfter, [&text](const std::string& item) {
        return platform::text::StartsWithIgnoreCase(item, text);
    });
    return found == CB_ERR ? CB_ERR : SetCurSel(found);
}

}  // namespace ui
