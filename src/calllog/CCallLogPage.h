#pragma once

#include "ui/CPropertyPage.h"

class CControlEvents;

// The call log page (template 219).
class CCallLogPage : public ui::CPropertyPage {
  public:
    CCallLogPage();

    void SetControlEvents(CControlEvents* events) { m_pEvents = events; }
    CControlEvents* GetControlEvents() const { return m_pEvents; }

  private:
    CControlEvents* m_pEvents = nullptr;
};
