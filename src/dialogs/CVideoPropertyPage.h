#pragma once

#include "ui/CPropertyPage.h"

#include <string>

// A page of the User Information sheet that is built but never shown: it keeps a copy of the
// entry's name beside video settings that nothing reads yet.
class CVideoPropertyPage : public ui::CPropertyPage {
  public:
    CVideoPropertyPage();

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }

  protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;

  private:
    std::string m_name;
    bool m_send = false;
    bool m_receive = false;
    std::string m_firstText;
    std::string m_secondText;
};
