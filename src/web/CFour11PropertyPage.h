#pragma once

#include "ui/CButton.h"
#include "ui/CPropertyPage.h"
#include "ui/CPropertySheet.h"

#include <QPixmap>

#include <string>

// The Web Search page (template 104): two picture buttons open directory web sites in the
// browser that the ".htm" association names; a successful start ends the main sheet with OK.
class CFour11PropertyPage : public ui::CPropertyPage {
  public:
    CFour11PropertyPage();

    void SetSheet(ui::CPropertySheet* sheet) { m_pSheet = sheet; }
    ui::CPropertySheet* GetSheet() const { return m_pSheet; }

    // The open command of the ".htm" file class under the classes root; empty when any step
    // of the way is missing.
    std::string GetBrowserCommand() const;
    // Starts the browser on the URL and ends the sheet, or shows "Could not open Web browser.".
    void OpenWebPage(const std::string& url);

  protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnCommand(int id, int notifyCode) override;

  private:
    void OnFour11();
    void OnMirabold();
    // Opens the address a settings key holds, writing the default first when the key is empty.
    void OpenSetting(void (*read)(std::string&), void (*write)(const std::string&),
                     const char* defaultUrl);

    ui::CButton m_miraboldButton;
    ui::CButton m_four11Button;
    QPixmap m_miraboldBitmap;
    QPixmap m_four11Bitmap;
    ui::CPropertySheet* m_pSheet = nullptr;
};
