/*
 * Edits an entry's name, address and picture path, which are kept in members. DoDataExchange
 * carries them both ways between the members and the controls. A change in the name or address box
 * reads the whole page at once and hands the new text to the sheet through m_pEvents, while a
 * chosen picture goes the other way, from the member to its control and then to the preview.
 * OnApply holds the sheet open until there is a name and an address.
 */
#include "dialogs/CUserPropertyPage.h"

#include "dialogs/CUserSheetEvents.h"
#include "dialogs/PictureLoader.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/text/Utf8.h"
#include "resources/Resources.h"
#include "ui/CDataExchange.h"
#include "ui/Notifications.h"
#include "ui/OpenFileDialog.h"

namespace {

using resources::IDC_ADDRESS;
using resources::IDC_NAME;
using resources::IDC_PICTURE;
using resources::IDC_PREVIEW;
using resources::IDC_SELECT_PICTURE;

}  // namespace

CUserPropertyPage::CUserPropertyPage()
    : CPropertyPage(*resources::FindDialog(resources::IDD_USER_GENERAL)) {}

// The base call comes first because RefreshPreview measures and fills m_preview, which
// DoDataExchange binds to its control.
bool CUserPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    if (QWidget* preview = GetDlgItem(IDC_PREVIEW)) preview->setAccessibleName("Preview");
    RefreshPreview();
    return true;
}

// The boxes are bound before any text moves, and each length check directly follows the exchange
// of the text it limits.
void CUserPropertyPage::DoDataExchange(ui::CDataExchange* pDX) {
    ui::DDX_Control(pDX, IDC_NAME, m_nameBox);
    ui::DDX_Control(pDX, IDC_ADDRESS, m_addressBox);
    ui::DDX_Control(pDX, IDC_PREVIEW, m_preview);
    ui::DDX_Text(pDX, IDC_NAME, m_name);
    ui::DDV_MaxChars(pDX, m_name, kMaxChars);
    ui::DDX_Text(pDX, IDC_ADDRESS, m_address);
    ui::DDV_MaxChars(pDX, m_address, kMaxChars);
    ui::DDX_Text(pDX, IDC_PICTURE, m_picture);
    ui::DDV_MaxChars(pDX, m_picture, kMaxPictureChars);
}

bool CUserPropertyPage::OnCommand(int id, int notifyCode) {
    if (id == IDC_NAME && notifyCode == ui::EN_CHANGE) {
        OnNameChanged();
        return true;
    }
    if (id == IDC_ADDRESS && notifyCode == ui::EN_CHANGE) {
        OnAddressChanged();
        return true;
    }
    if (id == IDC_SELECT_PICTURE && notifyCode == ui::BN_CLICKED) {
        OnSelectPicture();
        return true;
    }
    return CPropertyPage::OnCommand(id, notifyCode);
}

// A failed read has shown its message; the texts read before it are current, so the sheet
// still hears of the change.
void CUserPropertyPage::OnNameChanged() {
    // With no listener set, the typed text stays in the control until the page is next read.
    if (m_pEvents == nullptr) return;
    UpdateData(true);
    m_pEvents->NameChanged(m_name);
}

void CUserPropertyPage::OnAddressChanged() {
    if (m_pEvents == nullptr) return;
    UpdateData(true);
    m_pEvents->AddressChanged(m_address);
}

void CUserPropertyPage::OnSelectPicture() {
    ui::OpenFileOptions options;
    options.owner = nullptr;
    options.flags = 0;
    options.defaultExtension = "bmp";
    options.initialFileName = "*.bmp";
    // The dialog shows each filter's patterns after its text: "Windows Bitmaps (*.bmp)".
    options.filters = {{"Windows Bitmaps", "*.bmp"},
                       {"All pictures", PictureLoader::ReadablePatterns()}};
    const std::optional<std::string> chosen = ui::GetOpenFileName(options);
    // Cancelling leaves the picture and its preview as they were.
    if (!chosen) return;
    // A path the book cannot hold is refused here, where the user can still choose another,
    // rather than on every later read of the page.
    if (platform::text::CharacterCount(*chosen) > static_cast<std::size_t>(kMaxPictureChars)) {
        platform::ShowMessageBox("The picture's path is longer than " +
                                     std::to_string(kMaxPictureChars) +
                                     " characters. Please choose a picture in a folder with a "
                                     "shorter path.",
                                 resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION, GetWindow());
        return;
    }
    // An empty answer is kept as a single space, so m_picture is never left empty by a choice made
    // here.
    m_picture = chosen->empty() ? std::string(" ") : *chosen;
    // This writes the name and address back too, from the members that the change handlers refresh
    // as the user types.
    UpdateData(false);
    RefreshPreview();
}

// Only the path given to the loader is resolved against the book's folder; m_picture keeps its own
// form, and is used as it stands when SetPictures was never called.
void CUserPropertyPage::RefreshPreview() {
    const std::string file = m_pictures ? m_pictures->Resolve(m_picture) : m_picture;
    m_preview.SetBitmap(PictureLoader::LoadOrDefault(file, m_preview.GetClientSize()));
}

// The result is false every time, so OnApply can show the message and refuse in one return.
bool CUserPropertyPage::Refuse(int messageId) {
    platform::ShowMessageBox(resources::LoadString(messageId),
                             resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                             platform::MB_OK, GetWindow());
    return false;
}

// The name is tested first: with both texts empty, only the name's message appears.
bool CUserPropertyPage::OnApply() {
    if (m_name.empty()) return Refuse(resources::IDS_NAME_BLANK);
    if (m_address.empty()) return Refuse(resources::IDS_ADDRESS_BLANK);
    return CPropertyPage::OnApply();
}
