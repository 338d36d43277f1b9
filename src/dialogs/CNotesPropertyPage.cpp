#include "dialogs/CNotesPropertyPage.h"

#include "dialogs/CUserPropertyPage.h"
#include "resources/Resources.h"
#include "ui/CDataExchange.h"

namespace {

using resources::IDC_NAME;
using resources::IDC_NOTES;

}  // namespace

CNotesPropertyPage::CNotesPropertyPage()
    : CPropertyPage(*resources::FindDialog(resources::IDD_USER_NOTES)) {}

bool CNotesPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // The template's labels name neither control.
    if (QWidget* heading = GetDlgItem(IDC_NAME)) heading->setAccessibleName("Name");
    if (QWidget* notes = GetDlgItem(IDC_NOTES)) notes->setAccessibleName("Notes");
    return true;
}

void CNotesPropertyPage::DoDataExchange(ui::CDataExchange* pDX) {
    ui::DDX_Text(pDX, IDC_NAME, m_name);
    ui::DDV_MaxChars(pDX, m_name, CUserPropertyPage::kMaxChars);
    ui::DDX_Text(pDX, IDC_NOTES, m_notes);
}

// The store keeps no empty notes: emptied notes are stored as one space.
bool CNotesPropertyPage::OnApply() {
    if (m_notes.empty()) m_notes.assign(1, ' ');
    return CPropertyPage::OnApply();
}
