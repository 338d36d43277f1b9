#include "dialogs/CUserPropertySheet.h"

#include "resources/Resources.h"

#include <algorithm>

namespace {

constexpr std::string_view kModemCharacters = "0123456789,-( )&";
constexpr std::string_view kTcpCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.@";

bool AllOf(std::string_view text, std::string_view characters) {
    return std::all_of(text.begin(), text.end(), [characters](char c) {
        return characters.find(c) != std::string_view::npos;
    });
}

}  // namespace

CUserPropertySheet::CUserPropertySheet(QWidget* parent, int selectPage)
    : CPropertySheet(resources::LoadString(resources::IDS_USER_INFORMATION), parent, selectPage) {
    AddPage(&m_generalPage);
    m_generalPage.SetSheetEvents(this);
    AddPage(&m_notesPage);
}

CUserPropertySheet::~CUserPropertySheet() = default;

void CUserPropertySheet::SetName(const std::string& name) {
    m_generalPage.SetName(name);
    NameChanged(name);
}

int CUserPropertySheet::DoModal() {
    m_psh.dwFlags |= ui::PSH_NOAPPLYNOW;
    return CPropertySheet::DoModal();
}

std::string CUserPropertySheet::ClassifyAddress(std::string_view address) {
    if (AllOf(address, kModemCharacters)) return "Modem";
    if (AllOf(address, kTcpCharacters)) return "TCP/IP";
    return {};
}

void CUserPropertySheet::AddressChanged(const std::string& address) {
    m_connectionPage.SetConnectType(ClassifyAddress(address));
}

void CUserPropertySheet::NameChanged(const std::string& name) {
    m_connectionPage.SetName(name);
    m_videoPage.SetName(name);
    m_audioPage.SetName(name);
    m_notesPage.SetName(name);
}
