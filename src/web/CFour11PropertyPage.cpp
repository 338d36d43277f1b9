#include "web/CFour11PropertyPage.h"

#include "resources/Resources.h"

CFour11PropertyPage::CFour11PropertyPage()
    : CPropertyPage(*resources::FindDialog(resources::IDD_WEB_SEARCH)) {}

bool CFour11PropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    CancelToClose();
    return true;
}
