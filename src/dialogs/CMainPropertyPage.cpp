#include "dialogs/CMainPropertyPage.h"

#include "resources/Resources.h"

CMainPropertyPage::CMainPropertyPage()
    : CPropertyPage(*resources::FindDialog(resources::IDD_ADDRESS_BOOK)) {}

bool CMainPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    CancelToClose();
    return true;
}
