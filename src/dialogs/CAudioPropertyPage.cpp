#include "dialogs/CAudioPropertyPage.h"

#include "ui/CDataExchange.h"

namespace {

// Template 112 has no layout; the page is never added to a sheet.
constexpr ui::DialogTemplate kAudioTemplate{112, "", 0, 0, 215, 102, "MS Sans Serif", 8, {}};

}  // namespace

CAudioPropertyPage::CAudioPropertyPage() : CPropertyPage(kAudioTemplate) {}

void CAudioPropertyPage::DoDataExchange(ui::CDataExchange* pDX) {
    ui::DDX_Text(pDX, 1031, m_name);
    ui::DDX_Check(pDX, 1051, m_send);
    ui::DDX_Check(pDX, 1050, m_receive);
    ui::DDX_Text(pDX, 1054, m_text);
}
