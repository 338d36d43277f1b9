/*
 * Keeps one main sheet, made at the first request and run again at later ones until it is
 * forgotten, and builds a fresh About dialog each time.
 */
#include "control/CControlWindows.h"

#include "dialogs/CMainPropertySheet.h"
#include "resources/Resources.h"
#include "resources/StringTable.h"
#include "ui/ApplicationServices.h"
#include "ui/CDialog.h"

CControlWindows::CControlWindows() {
    ui::InstallApplicationServices();
    // A box of ours without a caption of its own is the address book's, not the host program's.
    ui::SetApplicationTitle(resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION));
}

CControlWindows::~CControlWindows() = default;

void CControlWindows::DoMainDialog(CControlEvents* events, CAddresses* store) {
    // Both arguments are used only when the sheet is made; later calls ignore theirs, so a change
    // of store needs ForgetMainSheet first.
    if (!m_pMainSheet) m_pMainSheet = std::make_unique<CMainPropertySheet>(events, store, nullptr);
    m_pMainSheet->DoModal();
}

bool CControlWindows::IsMainSheetShown() const {
    return m_pMainSheet && m_pMainSheet->IsWindowShown();
}

void CControlWindows::CancelMainSheet() {
    if (IsMainSheetShown()) m_pMainSheet->PressButton(ui::PSBTN_CANCEL);
}

void CControlWindows::ForgetMainSheet() { m_pMainSheet.reset(); }

void CControlWindows::AboutBox() {
    ui::CDialog about(*resources::FindDialog(1), nullptr);
    about.DoModal();
}
