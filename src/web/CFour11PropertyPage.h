#pragma once

#include "ui/CPropertyPage.h"
#include "ui/CPropertySheet.h"

// The Web Search page (template 104). It holds a reference to the main sheet, which it ends
// after starting the browser.
class CFour11PropertyPage : public ui::CPropertyPage {
  public:
    CFour11PropertyPage();

    void SetSheet(ui::CPropertySheet* sheet) { m_pSheet = sheet; }
    ui::CPropertySheet* GetSheet() const { return m_pSheet; }

  protected:
    bool OnInitDialog() override;

  private:
    ui::CPropertySheet* m_pSheet = nullptr;
};
