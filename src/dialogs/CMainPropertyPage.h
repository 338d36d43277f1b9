#pragma once

#include "ui/CPropertyPage.h"

class CAddresses;
class CControlEvents;

// The Personal Address Book page (template 106), the main sheet's first page.
class CMainPropertyPage : public ui::CPropertyPage {
  public:
    CMainPropertyPage();

    void SetControlEvents(CControlEvents* events) { m_pEvents = events; }
    void SetAddressStore(CAddresses* addresses) { m_pAddresses = addresses; }
    CControlEvents* GetControlEvents() const { return m_pEvents; }
    CAddresses* GetAddressStore() const { return m_pAddresses; }

  protected:
    bool OnInitDialog() override;

  private:
    CControlEvents* m_pEvents = nullptr;
    CAddresses* m_pAddresses = nullptr;
};
