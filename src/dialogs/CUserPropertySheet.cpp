/*
 * Keeps the pages of one entry in step: a new name is copied to the other pages, and a changed
 * address sets the connection type held by a page that is never added as a tab.
 */
#include "dialogs/CUserPropertySheet.h"

#include "resources/Resources.h"
#include "store/ConnectType.h"

CUserPropertySheet::CUserPropertySheet(QWidget* parent, int selectPage)
    : CPropertySheet(resources::LoadString(resources::IDS_USER_INFORMATION), parent, selectPage) {
    AddPage(&m_generalPage);
    m_generalPage.SetSheetEvents(this);
    AddPage(&m_notesPage);
}

CUserPropertySheet::~CUserPropertySheet() = default;

// NameChanged skips the General page, where user edits start, so that page is set here first.
void CUserPropertySheet::SetName(const std::string& name) {
    m_generalPage.SetName(name);
    NameChanged(name);
}

int CUserPropertySheet::DoModal() {
    m_psh.dwFlags |= ui::PSH_NOAPPLYNOW;
    return CPropertySheet::DoModal();
}

void CUserPropertySheet::AddressChanged(const std::string& address) {
    m_connectionPage.SetConnectType(ClassifyConnectType(address));
}

void CUserPropertySheet::NameChanged(const std::string& name) {
    m_connectionPage.SetName(name);
    m_videoPage.SetName(name);
    m_audioPage.SetName(name);
    m_notesPage.SetName(name);
}
