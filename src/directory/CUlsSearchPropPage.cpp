#include "directory/CUlsSearchPropPage.h"

#include "resources/Resources.h"

CUlsSearchPropPage::CUlsSearchPropPage()
    : CPropertyPage(*resources::FindDialog(resources::IDD_ULS_SEARCH)) {}

bool CUlsSearchPropPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    CancelToClose();
    return true;
}
