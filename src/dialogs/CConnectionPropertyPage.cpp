#include "dialogs/CConnectionPropertyPage.h"

#include "ui/CDataExchange.h"

namespace {

// Template 109 has no layout; the page is never added to a sheet.
constexpr ui::DialogTemplate kConnectionTemplate{109, "", 0, 0, 215, 102, "MS Sans Serif", 8, {}};

}  // namespace

CConnectionPropertyPage::CConnectionPropertyPage() : CPropertyPage(kConnectionTemplate) {}

void CConnectionPropertyPage::DoDataExchange(ui::CDataExchange* pDX) {
    ui::DDX_Text(pDX, 1031, m_name);
    ui::DDX_CBString(pDX, 1025, m_connectType);
    ui::DDX_Text(pDX, 1009, m_text);
}
