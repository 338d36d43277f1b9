#pragma once

#include "calllog/CCallLogPage.h"
#include "dialogs/CMainPropertyPage.h"
#include "directory/CUlsSearchPropPage.h"
#include "ui/CPropertySheet.h"
#include "web/CFour11PropertyPage.h"

class CAddresses;
class CControlEvents;

// The main address book sheet that DoMainDialog shows. It reopens where the user left it: the
// window's place and the active page are kept in the settings file.
class CMainPropertySheet : public ui::CPropertySheet {
  public:
    CMainPropertySheet(CControlEvents* events, CAddresses* addresses, QWidget* parent = nullptr);
    ~CMainPropertySheet() override;

    // Adds PSH_NOAPPLYNOW and starts on the saved page.
    int DoModal() override;

  protected:
    void OnShowWindow(bool show) override;
    void OnDestroy() override;

  private:
    // Members in construction order; destroyed in reverse.
    CMainPropertyPage m_mainPage;
    CFour11PropertyPage m_four11Page;
    CUlsSearchPropPage m_ulsSearchPage;
    CCallLogPage m_callLogPage;
};
