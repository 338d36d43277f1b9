#include "dialogs/CMainPropertySheet.h"

#include "resources/Resources.h"
#include "settings/SettingsFile.h"

CMainPropertySheet::CMainPropertySheet(CControlEvents* events, CAddresses* addresses,
                                       QWidget* parent)
    : CPropertySheet(resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION), parent, 0) {
    m_mainPage.SetControlEvents(events);
    m_mainPage.SetAddressStore(addresses);
    AddPage(&m_mainPage);
    AddPage(&m_four11Page);
    m_four11Page.SetSheet(this);
    AddPage(&m_ulsSearchPage);
    m_ulsSearchPage.SetControlEvents(events);
    // The query goes out first (as the page's set-up search when the page is new), then the
    // page is shown, whose activation sends none.
    m_mainPage.SetDirectorySearch([this](const std::string& text) {
        m_ulsSearchPage.SearchFor(text);
        SetActivePage(&m_ulsSearchPage);
    });
    // The call log comes last, so the saved page numbers 0 to 2 keep their meaning.
    m_callLogPage.SetControlEvents(events);
    AddPage(&m_callLogPage);
}

CMainPropertySheet::~CMainPropertySheet() = default;

int CMainPropertySheet::DoModal() {
    m_psh.dwFlags |= ui::PSH_NOAPPLYNOW;
    m_psh.nStartPage = SettingsFile::ReadActivePage();
    return CPropertySheet::DoModal();
}

// Every show notification places the window at the saved position, keeping its size, and
// selects the saved page again; a position off the screen is used as it stands.
void CMainPropertySheet::OnShowWindow(bool show) {
    CPropertySheet::OnShowWindow(show);
    const int x = SettingsFile::ReadXPosition();
    const int y = SettingsFile::ReadYPosition();
    const QRect rect = GetWindowRect();
    MoveWindow(QRect(QPoint(x, y), rect.size()));
    SetActivePage(SettingsFile::ReadActivePage());
}

void CMainPropertySheet::OnDestroy() {
    const QRect rect = GetWindowRect();
    SettingsFile::WriteXPosition(rect.left());
    SettingsFile::WriteYPosition(rect.top());
    SettingsFile::WriteActivePage(GetActiveIndex());
    CPropertySheet::OnDestroy();
}
