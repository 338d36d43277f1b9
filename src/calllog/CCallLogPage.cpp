#include "calllog/CCallLogPage.h"

#include "resources/Resources.h"

CCallLogPage::CCallLogPage() : CPropertyPage(*resources::FindDialog(resources::IDD_CALL_LOG)) {}
