#include "dialogs/CVideoPropertyPage.h"

#include "dialogs/CUserPropertyPage.h"
#include "ui/CDataExchange.h"

namespace {

// Template 113 has no layout; the page is never added to a sheet.
constexpr ui::DialogTemplate kVideoTemplate{113, "", 0, 0, 215, 102, "MS Sans Serif", 8, {}};

}  // namespace

CVideoPropertyPage::CVideoPropertyPage() : CPropertyPage(kVideoTemplate) {}

void CVideoPropertyPage::DoDataExchange(ui::CDataExchange* pDX) {
    ui::DDX_Text(pDX, 1031, m_name);
    ui::DDV_MaxChars(pDX, m_name, CUserPropertyPage::kMaxChars);
    ui::DDX_Check(pDX, 1028, m_send);
    ui::DDX_Check(pDX, 1027, m_receive);
    ui::DDX_Text(pDX, 1052, m_firstText);
    ui::DDX_Text(pDX, 1053, m_secondText);
}
