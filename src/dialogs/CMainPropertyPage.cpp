#include "dialogs/CMainPropertyPage.h"

#include "dialogs/CDropProgressDialog.h"
#include "dialogs/CEntryDragSource.h"
#include "dialogs/CUserPropertySheet.h"
#include "dialogs/CVCardDropImport.h"
#include "dialogs/PictureLoader.h"
#include "directory/CUlsConnection.h"
#include "directory/CUlsServerList.h"
#include "directory/UlsResultReceiver.h"
#include "events/CControlEvents.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/text/Trim.h"
#include "platform/uls/UlsQueryDoneEvent.h"
#include "platform/uls/UnreachableServersText.h"
#include "resources/Resources.h"
#include "store/CAddresses.h"
#include "store/CWriteTransaction.h"
#include "store/EntryPictures.h"
#include "ui/CDataExchange.h"
#include "ui/CWaitCursor.h"
#include "ui/Notifications.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace {

using resources::IDC_ADDRESS_LIST;
using resources::IDC_CALL;
using resources::IDC_DELETE;
using resources::IDC_EDIT;
using resources::IDC_FIND;
using resources::IDC_NEW;
using resources::IDC_PICTURE;
using resources::IDC_SUMMARY_ADDRESS;
using resources::IDC_SUMMARY_CONNECT_TYPE;
using resources::IDC_SUMMARY_NAME;

// The online lookup's time-out timer.
constexpr int kLookupTimer = 123;
constexpr int kLookupTimeout = 25000;
// What a call to a user found by the lookup asks of the host.
constexpr const char* kLookupConnectType = "TCP";
constexpr std::int16_t kLookupBandwidth = 28;
constexpr const char* kFoundWithoutAddress =
    "The user is registered with the Uls server, but without an address to call.";

std::string TrimRight(const std::string& text) {
    return std::string(platform::text::TrimRight(text, " \t\r\n\v\f"));
}

bool IsDirectoryName(const std::string& address) { return address.find('@') != std::string::npos; }

// Call waits while a drop runs the event loop between its files, however the drop ends.
class CallWaitsForDrop {
  public:
    explicit CallWaitsForDrop(ui::CButton& call)
        : m_call(call), m_callEnabled(call.IsWindowEnabled()) {
        m_call.EnableWindow(false);
    }
    ~CallWaitsForDrop() { m_call.EnableWindow(m_callEnabled); }
    CallWaitsForDrop(const CallWaitsForDrop&) = delete;
    CallWaitsForDrop& operator=(const CallWaitsForDrop&) = delete;

  private:
    ui::CButton& m_call;
    bool m_callEnabled;
};

// The entry's fields as the user left them in the sheet, into the store's current record.
void CopyFields(const CUserPropertySheet& sheet, CAddresses& addresses) {
    addresses.SetName(sheet.GetName());
    addresses.SetAddress(sheet.GetAddress());
    addresses.SetConnectType(sheet.GetConnectType());
    addresses.SetPicture(sheet.GetPicture());
    addresses.SetNotes(sheet.GetNotes());
}

// Lists the store's current record under its name, tagged with its ID, and selects it.
int ListAndSelect(ui::CListBox& list, const CAddresses& addresses) {
    const int index = list.AddString(addresses.GetName());
    list.SetItemData(index, addresses.GetID());
    list.SetCurSel(index);
    return index;
}

// A right-button press leaves the list's selection alone, as the platform's list box does; the
// context menu that follows picks the item under the pointer itself.
class RightPressFilter final : public QObject {
  public:
    explicit RightPressFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonDblClick)
            return false;
        return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    }
};

// Enter in the find box asks the page first; what the page does not take goes on as before.
class FindEnterFilter final : public QObject {
  public:
    FindEnterFilter(QObject* edit, std::function<bool()> onEnter)
        : QObject(edit), m_onEnter(std::move(onEnter)) {
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != 0) return false;
        return m_onEnter();
    }

  private:
    std::function<bool()> m_onEnter;
};

}  // namespace

CMainPropertyPage::CMainPropertyPage()
    : CPropertyPage(*resources::FindDialog(resources::IDD_ADDRESS_BOOK)) {
    m_listPublication.Publish(&m_addressListAdapter);
    // One connection per usable server, kept as long as the page (each connects when a lookup
    // first needs it, and again after it failed); each goes to the front, so the servers are
    // asked in the reverse of the file's order. The lookup's queries leave sockets to the
    // search page's.
    CUlsServerList::LoadServers("uls.dat");
    CUlsServerList::ForEachSearchableServer([this](const UlsServerEntry& entry) {
        const std::string name(entry.Name());
        m_connections.push_front(std::make_unique<CUlsConnection>(name.c_str(), entry.Port));
        UlsSetBackground(m_connections.front()->GetHandle());
    });
}

CMainPropertyPage::~CMainPropertyPage() {
    while (!m_connections.empty()) m_connections.pop_front();
}

void CMainPropertyPage::SetAddressStore(CAddresses* addresses) {
    m_pAddresses = addresses;
    m_storePublication.Publish(addresses);
}

bool CMainPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // The summary's texts change; their labels name them.
    const std::pair<int, const char*> names[] = {{IDC_PICTURE, "Picture"},
                                                 {IDC_SUMMARY_NAME, "Name"},
                                                 {IDC_SUMMARY_ADDRESS, "Address"},
                                                 {IDC_SUMMARY_CONNECT_TYPE, "Connection Type"},
                                                 {IDC_ADDRESS_LIST, "Address list"}};
    for (const auto& [id, name] : names) {
        if (QWidget* control = GetDlgItem(id)) control->setAccessibleName(name);
    }
    if (QListView* view = m_addressList.GetListView()) {
        view->viewport()->installEventFilter(new RightPressFilter(view->viewport()));
        new CEntryDragSource(m_addressList, m_pAddresses, view->viewport());
    }
    if (QWidget* find = GetDlgItem(IDC_FIND))
        new FindEnterFilter(find, [this] { return OnFindEnter(); });
    m_receiver = new UlsResultReceiver(
        GetWindow(), [this](const UlsResult& result) { return OnUlsResult(result); },
        [this](const UlsQueryDoneEvent& done) { OnUlsDone(done); });
    FillList();
    CancelToClose();
    RefreshSummary();
    DragAcceptFiles();
    return true;
}

void CMainPropertyPage::FillList() {
    ui::CWaitCursor wait;
    if (m_pAddresses == nullptr || !m_pAddresses->IsOpen()) return;
    // Items added meanwhile are sorted once, so a large book fills quickly.
    const AddressListFill fill(m_addressListAdapter);
    m_pAddresses->FillAddressList(m_addressListAdapter);
}

void CMainPropertyPage::DoDataExchange(ui::CDataExchange* pDX) {
    ui::DDX_Control(pDX, IDC_PICTURE, m_picture);
    ui::DDX_Control(pDX, IDC_ADDRESS_LIST, m_addressList);
    ui::DDX_Control(pDX, IDC_SUMMARY_ADDRESS, m_summaryAddressControl);
    ui::DDX_Control(pDX, IDC_SUMMARY_NAME, m_summaryNameControl);
    ui::DDX_Control(pDX, IDC_CALL, m_callButton);
    ui::DDX_Text(pDX, IDC_SUMMARY_NAME, m_summaryName);
    ui::DDX_Text(pDX, IDC_SUMMARY_ADDRESS, m_summaryAddress);
    ui::DDX_Text(pDX, IDC_FIND, m_findText);
    ui::DDX_Text(pDX, IDC_SUMMARY_CONNECT_TYPE, m_summaryConnectType);
}

bool CMainPropertyPage::OnCommand(int id, int notifyCode) {
    if (id == IDC_FIND && notifyCode == ui::EN_CHANGE) {
        OnFindTextChanged();
        return true;
    }
    if (id == IDC_ADDRESS_LIST && notifyCode == ui::LBN_SELCHANGE) {
        RefreshSummary();
        return true;
    }
    if (id == IDC_ADDRESS_LIST && notifyCode == ui::LBN_DBLCLK) {
        OnEdit();
        return true;
    }
    // The pop-up menu's items arrive here as the clicks of the buttons with their numbers.
    if (notifyCode == ui::BN_CLICKED) {
        switch (id) {
            case IDC_NEW:
                OnNew();
                return true;
            case IDC_EDIT:
                OnEdit();
                return true;
            case IDC_DELETE:
                OnDelete();
                return true;
            case IDC_CALL:
                OnCall();
                return true;
            default:
                break;
        }
    }
    return CPropertyPage::OnCommand(id, notifyCode);
}

bool CMainPropertyPage::SeekSelected() {
    const int selected = m_addressList.GetCurSel();
    return selected >= 0 && m_pAddresses != nullptr &&
           m_pAddresses->SeekID(m_addressList.GetItemData(selected));
}

void CMainPropertyPage::RefreshSummary() {
    AbortOnlineLookup();
    if (!SeekSelected()) {
        m_shown = AddressRecord{};
        m_summaryName.clear();
        m_summaryAddress.clear();
        m_summaryConnectType.clear();
        m_summaryNameControl.EnableWindow(false);
        m_summaryAddressControl.EnableWindow(false);
        m_callButton.EnableWindow(false);
        m_picture.SetBitmap(PictureLoader::DefaultPicture());
    } else {
        // Everything is read before the host is asked: its handler may use the store.
        m_shown = m_pAddresses->GetRecord();
        m_summaryName = m_shown.Name;
        m_summaryAddress = TrimRight(m_shown.Address);
        m_summaryConnectType = m_shown.ConnectType;
        m_summaryNameControl.EnableWindow(true);
        m_summaryAddressControl.EnableWindow(true);
        // The host is asked only about a plain address; a directory name is looked up on Call.
        const bool callable = !m_summaryAddress.empty() &&
                              (IsDirectoryName(m_summaryAddress) ||
                               (m_pEvents != nullptr &&
                                m_pEvents->VerifyAddress(m_summaryAddress, m_shown.ConnectType)));
        m_callButton.EnableWindow(callable);
        const std::string picture =
            EntryPictures(m_pAddresses->GetDefaultDBName()).Resolve(m_shown.Picture);
        m_picture.SetBitmap(PictureLoader::LoadOrDefault(picture, m_picture.GetClientSize()));
    }
    UpdateData(false);
}

void CMainPropertyPage::OnFindTextChanged() {
    UpdateData(true);
    const int found = m_addressList.FindStringPrefix(-1, m_findText);
    if (found == ui::LB_ERR) {
        m_addressList.SetCurSel(-1);
        return;
    }
    if (found == m_addressList.GetCurSel()) return;
    m_addressList.SetCurSel(found);
    RefreshSummary();
}

bool CMainPropertyPage::OnFindEnter() {
    const auto* find = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FIND));
    if (find == nullptr || !m_directorySearch) return false;
    const std::string text = find->text().toStdString();
    // Nothing typed, or a name of the book: Enter does what it always did.
    if (text.empty() || m_addressList.FindStringPrefix(-1, text) != ui::LB_ERR) return false;
    m_directorySearch(text);
    return true;
}

void CMainPropertyPage::OnNew() {
    if (m_pAddresses == nullptr || !m_pAddresses->IsOpen()) return;
    m_pAddresses->RequireWritable();
    CUserPropertySheet sheet(nullptr);
    sheet.SetName(m_findText);
    if (sheet.DoModal() != ui::IDOK) return;

    // The ID is taken and the row written in one transaction, so concurrent writers never
    // pick the same ID.
    CWriteTransaction transaction(*m_pAddresses);
    const std::int32_t id = m_pAddresses->GetNextFreeID();
    m_pAddresses->NewRecord();
    m_pAddresses->SetID(id);
    CopyFields(sheet, *m_pAddresses);
    const int index = ListAndSelect(m_addressList, *m_pAddresses);
    try {
        m_pAddresses->SaveRecord();
        transaction.Commit();
    } catch (...) {
        // The entry is not in the store, so it must not stay in the list either.
        m_addressList.DeleteString(index);
        throw;
    }
    RefreshSummary();
}

void CMainPropertyPage::OnEdit() {
    if (!SeekSelected()) return;
    m_pAddresses->RequireWritable();
    const std::int32_t id = m_pAddresses->GetID();
    CUserPropertySheet sheet(nullptr);
    sheet.SetName(m_pAddresses->GetName());
    sheet.SetAddress(m_pAddresses->GetAddress());
    sheet.SetConnectType(m_pAddresses->GetConnectType());
    sheet.SetPicture(m_pAddresses->GetPicture());
    sheet.SetPictures(EntryPictures(m_pAddresses->GetDefaultDBName()));
    sheet.SetNotes(m_pAddresses->GetNotes());
    if (sheet.DoModal() != ui::IDOK) return;

    // While the sheet ran its own loop, items may have come and gone and the store may have
    // moved to another entry: the entry and its item are found again by the entry's ID. An
    // entry deleted meanwhile stays deleted.
    if (!m_pAddresses->SeekID(id)) {
        RefreshSummary();
        return;
    }
    m_pAddresses->EditRecord();
    CopyFields(sheet, *m_pAddresses);
    m_pAddresses->SaveRecord();
    const int item = m_addressList.FindItemData(id);
    if (item != ui::LB_ERR) m_addressList.DeleteString(item);
    ListAndSelect(m_addressList, *m_pAddresses);
    RefreshSummary();
}

void CMainPropertyPage::OnDelete() {
    const int selected = m_addressList.GetCurSel();
    if (!SeekSelected()) return;
    const std::int32_t id = m_pAddresses->GetID();
    const std::string picture = m_pAddresses->GetPicture();
    m_pAddresses->DeleteRecord();
    // A picture that the import saved for this entry goes with it.
    EntryPictures(m_pAddresses->GetDefaultDBName()).RemoveSaved(id, picture);
    m_addressList.DeleteString(selected);
    m_addressList.SetCurSel(-1);
    RefreshSummary();
}

void CMainPropertyPage::OnCall() {
    if (m_pAddresses == nullptr) return;
    const std::string address = m_shown.Address;
    if (IsDirectoryName(address)) {
        StartOnlineLookup(address);
        return;
    }
    const std::string name = m_shown.Name;
    const std::string connectType = m_shown.ConnectType;
    m_callButton.EnableWindow(false);
    m_addressList.EnableWindow(false);
    if (m_pEvents != nullptr)
        m_pEvents->CallUser(name, address, connectType, "", "", false, false, false, false, 0);
}

void CMainPropertyPage::OnContextMenu(QWidget* control, QPoint globalPos) {
    if (control == nullptr || control != m_addressList.GetWidget()) return;
    const ui::MenuTemplate* menu = resources::FindMenu(resources::IDR_ADDRESS_LIST_MENU);
    if (menu == nullptr || menu->popups.empty()) return;
    // The pop-up belongs to the first window up from the page that is not a child: the sheet.
    QWidget* owner = GetWindow();
    while (owner != nullptr && !owner->isWindow()) owner = owner->parentWidget();
    // Selecting the item under the pointer is a selection change like any other: the summary
    // follows it and a waiting lookup ends.
    const int before = m_addressList.GetCurSel();
    m_addressList.SetCurSel(m_addressList.ItemFromPoint(control->mapFromGlobal(globalPos)));
    if (m_addressList.GetCurSel() != before) RefreshSummary();
    TrackPopupMenu(menu->popups.front(), globalPos, owner);
}

void CMainPropertyPage::OnDropFiles(const std::vector<std::string>& paths) {
    if (m_pAddresses == nullptr || !m_pAddresses->IsOpen()) return;
    // A lookup still waiting would call, closing the sheet, or tell of its time-out in the
    // middle of the drop: it ends as a change of selection ends it, and after the drop Call is
    // the shown entry's again.
    const bool wasWaiting = m_bWaiting;
    AbortOnlineLookup();
    if (wasWaiting) m_callButton.EnableWindow(true);
    const CallWaitsForDrop callWaits(m_callButton);
    CDropProgressDialog progress(GetWindow());
    vcard::CVCardDropImport import(*m_pAddresses, m_addressListAdapter, &progress);
    const std::size_t added = import.Import(paths);
    if (import.AlreadyInBook() > 0) {
        platform::ShowMessageBox(vcard::CVCardDropImport::Summary(added, import.AlreadyInBook()),
                                 resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                                 platform::MB_OK | platform::MB_ICONINFORMATION, GetWindow());
    }
}

void CMainPropertyPage::StartOnlineLookup(const std::string& address) {
    if (m_connections.empty()) {
        m_bWaiting = false;
        platform::ShowMessageBox(resources::LoadString(resources::IDS_NO_ULS_SERVER),
                                 resources::LoadString(resources::IDS_NO_ULS_SERVER_CAPTION),
                                 platform::MB_OK, GetWindow());
        return;
    }
    m_lookupOpen.clear();
    m_unreachable.clear();
    for (const auto& connection : m_connections) {
        UlsSetNameQueryCallBackWindow(connection->GetHandle(), m_receiver.data());
        UlsNameQuery(connection->GetHandle(), address.c_str());
        // A connection that could not be opened never answers.
        if (connection->GetHandle() != 0) m_lookupOpen.insert(connection->GetHandle());
    }
    // Results arrive through the window's queue, never during the loop above, so the state is
    // set once and the time-out counts from the last query sent.
    m_bAnswered = false;
    m_bFoundWithoutAddress = false;
    SetTimer(kLookupTimer, kLookupTimeout);
    m_callButton.EnableWindow(false);
    m_bWaiting = true;
}

// Each way a lookup ends clears its state before anything is shown or the host is called, so
// a result or the timer that arrives meanwhile finds the lookup over.

bool CMainPropertyPage::OnUlsResult(const UlsResult& result) {
    if (!m_bWaiting) return false;
    // A directory that lists the user without an address (one not of our own schema) gives
    // nothing to call: another server may still answer with one.
    if (result.ipAddress == nullptr ||
        platform::text::Trim(result.ipAddress, " \t\r\n\v\f").empty()) {
        m_bFoundWithoutAddress = true;
        return true;
    }
    m_bWaiting = false;
    m_bAnswered = true;
    KillTimer(kLookupTimer);
    m_callButton.EnableWindow(true);
    // The directory's name for the user and the address it reports; the entry is not changed.
    // The host's answer is not consulted: the call goes to the host, which decides on it.
    const std::string name = result.name != nullptr ? result.name : "";
    const std::string address = result.ipAddress != nullptr ? result.ipAddress : "";
    if (m_pEvents == nullptr) return true;
    m_pEvents->VerifyAddress(address, kLookupConnectType);
    m_pEvents->CallUser(name, address, kLookupConnectType, "", "", true, true, true, true,
                        kLookupBandwidth);
    return true;
}

void CMainPropertyPage::OnUlsDone(const UlsQueryDoneEvent& done) {
    if (!m_bWaiting || m_lookupOpen.erase(done.Handle()) == 0) return;
    if (done.Unreachable()) {
        m_unreachable.emplace(done.Handle(), done.Problem());
    } else {
        m_unreachable.clear();  // a server answered: the wait is for the user to appear
        m_lookupOpen.clear();
        return;
    }
    if (!m_lookupOpen.empty()) return;
    // Every server failed to connect: no answer can come, so the user hears it now.
    KillTimer(kLookupTimer);
    m_bWaiting = false;
    m_callButton.EnableWindow(true);
    // In the file's order, each with why it failed.
    std::vector<std::pair<std::string, std::string>> servers;
    for (auto it = m_connections.rbegin(); it != m_connections.rend(); ++it) {
        const auto found = m_unreachable.find((*it)->GetHandle());
        if (found != m_unreachable.end())
            servers.emplace_back((*it)->GetServerName(), found->second);
    }
    m_unreachable.clear();
    platform::ShowMessageBox(platform::uls::UnreachableServersText(servers),
                             resources::LoadString(resources::IDS_ATTEMPTED_TO_CALL),
                             platform::MB_OK, nullptr);
}

void CMainPropertyPage::OnTimer(int id) {
    if (id != kLookupTimer) return;
    KillTimer(kLookupTimer);
    m_bWaiting = false;
    m_callButton.EnableWindow(true);
    if (m_bAnswered) return;
    platform::ShowMessageBox(
        m_bFoundWithoutAddress ? kFoundWithoutAddress
                               : resources::LoadString(resources::IDS_USER_NOT_ONLINE),
        resources::LoadString(resources::IDS_ATTEMPTED_TO_CALL), platform::MB_OK, nullptr);
}

void CMainPropertyPage::AbortOnlineLookup() {
    if (!m_bWaiting) return;
    KillTimer(kLookupTimer);
    m_bWaiting = false;
    platform::ShowMessageBox("Call aborted by user", "Address Book", platform::MB_OK, GetWindow());
}
