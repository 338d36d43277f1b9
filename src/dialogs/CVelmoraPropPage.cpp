/*
 * Builds the property page from a dialog template that the resources must contain.
 */
#include "dialogs/CVelmoraPropPage.h"

#include "resources/Resources.h"

CVelmoraPropPage::CVelmoraPropPage()
    : CPropertyPage(*resources::FindDialog(resources::IDD_PROPPAGE_VELMORA)) {}
