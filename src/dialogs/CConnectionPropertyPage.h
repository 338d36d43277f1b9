#pragma once

#include "ui/CPropertyPage.h"

#include <string>

// A page of the User Information sheet that is built but never shown: it keeps a copy of the
// entry's name and the connection type that the sheet derives from the address.
class CConnectionPropertyPage : public ui::CPropertyPage {
  public:
    CConnectionPropertyPage();

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    void SetConnectType(const std::string& connectType) { m_connectType = connectType; }
    const std::string& GetConnectType() const { return m_connectType; }

  protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;

  private:
    std::string m_name;
    std::string m_connectType;
    std::string m_text;
};
