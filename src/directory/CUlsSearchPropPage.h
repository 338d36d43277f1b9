#pragma once

#include "ui/CPropertyPage.h"

class CControlEvents;

// The ULS search page (template 202).
class CUlsSearchPropPage : public ui::CPropertyPage {
  public:
    CUlsSearchPropPage();

    void SetControlEvents(CControlEvents* events) { m_pEvents = events; }
    CControlEvents* GetControlEvents() const { return m_pEvents; }

  protected:
    bool OnInitDialog() override;

  private:
    CControlEvents* m_pEvents = nullptr;
};
