/*
 * Supplies a page's default answers to its sheet, moving data between fields and controls as the
 * page is entered and left, and passes the page's own requests on through m_sheet, which AddPage
 * sets; until then they do nothing.
 */
#include "ui/CPropertyPage.h"

#include "ui/CPropertySheet.h"

namespace ui {

CPropertyPage::CPropertyPage(const DialogTemplate& dialogTemplate) : CDialog(dialogTemplate) {}

std::string CPropertyPage::GetCaption() const { return std::string(GetTemplate().caption); }

void CPropertyPage::CancelToClose() {
    if (m_sheet != nullptr) m_sheet->CancelToClose();
}

void CPropertyPage::SetModified(bool changed) {
    if (m_sheet != nullptr) m_sheet->SetModified(changed);
}

bool CPropertyPage::OnSetActive() {
    // The first activation writes nothing to the controls; CreatePageWindow sets the flag again
    // for each new window.
    if (m_firstSetActive)
        m_firstSetActive = false;
    else
        UpdateData(false);
    return true;
}

bool CPropertyPage::OnKillActive() { return UpdateData(true); }

bool CPropertyPage::OnApply() {
    OnOK();
    return true;
}

void CPropertyPage::OnReset() { OnCancel(); }

bool CPropertyPage::OnCommand(int, int) { return false; }

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

QWidget* CPropertyPage::CreatePageWindow(QWidget* parent) {
    if (GetWindow() != nullptr) return GetWindow();
    m_firstSetActive = true;
    return CreateChildWindow(parent);
}

}  // namespace ui
