/*
 * Passes the AddressList calls straight to the ui::CListBox given at construction, so the items,
 * their data and the selection live there and no copy can fall out of step. The list box is held
 * by reference and must outlive this object.
 */
#include "dialogs/CAddressListBox.h"

#include "ui/CListBox.h"

int CAddressListBox::AddString(const std::string& text) { return m_listBox.AddString(text); }

// Takes the position that AddString returned; a later insertion or deletion can shift it.
void CAddressListBox::SetItemData(int index, std::int32_t data) {
    m_listBox.SetItemData(index, data);
}

void CAddressListBox::AddItem(std::string_view text, std::int32_t data) {
    m_listBox.AddItem(text, data);
}

std::int32_t CAddressListBox::GetItemData(int index) const { return m_listBox.GetItemData(index); }

void CAddressListBox::DeleteString(int index) { m_listBox.DeleteString(index); }

void CAddressListBox::ResetContent() { m_listBox.ResetContent(); }

int CAddressListBox::GetCount() const { return m_listBox.GetCount(); }

void CAddressListBox::SetCurSel(int index) { m_listBox.SetCurSel(index); }

int CAddressListBox::GetCurSel() const { return m_listBox.GetCurSel(); }

void CAddressListBox::BeginFill() { m_listBox.BeginFill(); }

bool CAddressListBox::TakesListOrder() const { return m_listBox.TakesListOrder(); }

void CAddressListBox::FillInOrder() { m_listBox.FillInOrder(); }

void CAddressListBox::EndFill() { m_listBox.EndFill(); }
