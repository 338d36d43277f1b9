#include "calllog/CCallLogPage.h"

#include "calllog/CallLogTime.h"
#include "calllog/ProtocolConnectType.h"
#include "events/CControlEvents.h"
#include "events/CallVerifiedAddress.h"
#include "events/PublishedAddressBook.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/text/BidiIsolate.h"
#include "platform/text/Collation.h"
#include "platform/text/Utf8.h"
#include "resources/Resources.h"
#include "store/CAddresses.h"
#include "store/CKnownEntries.h"
#include "ui/ApplicationServices.h"
#include "ui/CDataExchange.h"
#include "ui/Notifications.h"

#include <QTreeView>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using resources::IDC_CALL_LOG;
using resources::IDC_CALL_LOG_CALL;
using resources::IDC_CALL_LOG_DELETE;
using resources::IDC_CALL_LOG_DELETE_ALL;

// The host writes the log in the current folder.
constexpr const char* kCallLogFile = "call.log";

enum Column { kName, kAddress, kProtocol, kDate, kTime, kColumnCount };

// Item texts are read into buffers of 512 characters.
constexpr std::size_t kTextLimit = 511;

constexpr std::int16_t kCallBandwidth = 28;

}  // namespace

CCallLogPage::CCallLogPage() : CPropertyPage(*resources::FindDialog(resources::IDD_CALL_LOG)) {}

CCallLogPage::~CCallLogPage() { m_images.DeleteImageList(); }

void CCallLogPage::DoDataExchange(ui::CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_CALL_LOG, m_list);
}

bool CCallLogPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_list.InsertColumn(kName, "Name", ui::LVCFMT_LEFT, 100);
    m_list.InsertColumn(kAddress, "Address", ui::LVCFMT_LEFT, 150);
    m_list.InsertColumn(kProtocol, "Protocol", ui::LVCFMT_LEFT, 50);
    m_list.InsertColumn(kDate, "Date", ui::LVCFMT_LEFT, 100);
    m_list.InsertColumn(kTime, "Time", ui::LVCFMT_LEFT, 100);
    FillList();
    m_filledBySetUp = true;
    return true;
}

// The first activation follows the set-up at once, whose list is as new as a second reading.
bool CCallLogPage::OnSetActive() {
    if (!m_filledBySetUp) FillList();
    m_filledBySetUp = false;
    return CPropertyPage::OnSetActive();
}

void CCallLogPage::FillList() {
    m_list.SetSmallIcons(m_images, {resources::IDI_PERSON});
    const bool hadSelection = m_selected >= 0 && m_selected < m_list.GetItemCount();
    const std::int32_t selectedId = hadSelection ? m_list.GetItemData(m_selected) : 0;
    m_list.DeleteAllItems();
    m_callLog.Open(kCallLogFile);
    // One pass over the file gives what looking up each id from 1 to the count gives; the items
    // go in at once, in ascending id order.
    std::vector<ui::ListViewItem> items;
    for (CallLogRecord& record : m_callLog.GetRecords()) {
        // Date and Time show when the call was placed, where the host wrote it in our form.
        calllog::CallTime when =
            calllog::ParseCallTime(record.Reserved1).value_or(calllog::CallTime{});
        items.push_back(ui::ListViewItem{
            {std::move(record.Name), std::move(record.Address), std::move(record.Protocol),
             std::move(when.date), std::move(when.time)},
            0,
            record.RecordId});
    }
    m_list.InsertItems(0, std::move(items));
    m_callLog.Close();
    Reselect(selectedId, hadSelection);
}

void CCallLogPage::Reselect(std::int32_t selectedId, bool hadSelection) {
    const int item = hadSelection ? m_list.FindItemData(selectedId) : -1;
    if (item >= 0) m_selected = item;
    m_list.SetSelection(m_selected >= 0 && m_selected < m_list.GetItemCount() ? m_selected : -1);
}

bool CCallLogPage::OnNotify(int id, const ui::NMLISTVIEW& info) {
    if (id != IDC_CALL_LOG) return CPropertyPage::OnNotify(id, info);
    if (info.code == ui::LVN_ITEMCHANGED) {
        ui::TrackSelectedRow(info, m_selected);
        return true;
    }
    if (info.code == ui::LVN_COLUMNCLICK) {
        SortList(info.iSubItem);
        return true;
    }
    return CPropertyPage::OnNotify(id, info);
}

void CCallLogPage::SortList(int column) {
    if (column < 0 || column >= kColumnCount) return;
    m_sortColumn = column;
    m_ascending = column <= kProtocol;
    const bool hadSelection = m_selected >= 0 && m_selected < m_list.GetItemCount();
    const std::int32_t selectedId = hadSelection ? m_list.GetItemData(m_selected) : 0;
    // In the order the address list shows its names. The texts come from fields of at most
    // 56 bytes, so none is longer than the 511 characters a comparison reads.
    m_list.SortItemsByColumnKey(m_sortColumn, &platform::text::CollationKey, !m_ascending);
    Reselect(selectedId, hadSelection);
}

bool CCallLogPage::OnCommand(int id, int notifyCode) {
    if (notifyCode != ui::BN_CLICKED) return CPropertyPage::OnCommand(id, notifyCode);
    switch (id) {
        case IDC_CALL_LOG_CALL:
            OnCall();
            return true;
        case IDC_CALL_LOG_DELETE:
            OnDelete();
            return true;
        case IDC_CALL_LOG_DELETE_ALL:
            OnDeleteAll();
            return true;
        case resources::IDM_CALL_LOG_ADD_TO_BOOK:
            OnAddToAddressBook();
            return true;
        default:
            return CPropertyPage::OnCommand(id, notifyCode);
    }
}

std::string CCallLogPage::SelectedText(int column) const {
    return std::string(
        platform::text::LeftCharacters(m_list.GetItemText(m_selected, column), kTextLimit));
}

void CCallLogPage::OnContextMenu(QWidget* control, QPoint globalPos) {
    auto* view = qobject_cast<QTreeView*>(m_list.GetWidget());
    if (control == nullptr || control != view) return;
    const ui::MenuTemplate* menu = resources::FindMenu(resources::IDR_CALL_LOG_MENU);
    if (menu == nullptr || menu->popups.empty()) return;
    // A request from the pointer acts on the record under it; one from the keyboard comes at
    // the current record, so the same rule holds.
    const QModelIndex hit = view->indexAt(view->viewport()->mapFromGlobal(globalPos));
    if (hit.isValid()) {
        m_selected = hit.row();
        m_list.SetSelection(m_selected);
    }
    const int grayed[] = {resources::IDM_CALL_LOG_ADD_TO_BOOK};
    const bool canAdd =
        m_selected >= 0 && m_selected < m_list.GetItemCount() && !SelectedIsInAddressBook();
    QWidget* owner = GetWindow();
    while (owner != nullptr && !owner->isWindow()) owner = owner->parentWidget();
    TrackPopupMenu(menu->popups.front(), globalPos, owner,
                   canAdd ? std::span<const int>() : std::span<const int>(grayed));
}

bool CCallLogPage::SelectedIsInAddressBook() {
    CAddresses* store = events::PublishedAddressStore();
    if (store == nullptr || !store->IsOpen()) return true;
    // Asked of the name as Add would save it, so an added caller is found again.
    return CKnownEntries::BookHolds(*store, events::BookName(SelectedText(kName)),
                                    SelectedText(kAddress));
}

void CCallLogPage::OnAddToAddressBook() {
    if (m_selected < 0 || m_selected >= m_list.GetItemCount() || SelectedIsInAddressBook()) return;
    const std::string name = SelectedText(kName);
    const std::string address = SelectedText(kAddress);
    const std::string type = ConnectTypeOfProtocol(SelectedText(kProtocol), address);
    if (!events::AddToPublishedAddressBook(name, address, type, nullptr)) return;
    platform::ShowMessageBox(resources::LoadString(resources::IDS_USER_ADDED),
                             resources::LoadString(resources::IDS_USER_LOCATION_SERVICE),
                             platform::MB_OK, GetWindow());
}

void CCallLogPage::OnCall() {
    if (m_selected == -1) {
        ui::Beep();
        return;
    }
    const std::string address = SelectedText(kAddress);
    const std::string type = SelectedText(kProtocol);
    const std::string name = SelectedText(kName);
    if (!address.empty() && m_pEvents != nullptr)
        events::CallVerifiedAddress(m_pEvents, {name, address, type, kCallBandwidth}, GetWindow());
    CPropertyPage::OnOK();
}

void CCallLogPage::OnDelete() {
    if (m_selected == -1) {
        ui::Beep();
        return;
    }
    // A selection left from before a refill may stand past the end: nothing to mark then.
    const bool listed = m_selected < m_list.GetItemCount();
    const std::int32_t id = listed ? m_list.GetItemData(m_selected) : 0;
    m_callLog.Open(kCallLogFile);
    if (RefuseReadOnly()) return;
    if (listed) m_callLog.MarkDeleted(id);
    m_callLog.Close();
    m_selected = -1;
    FillList();
}

void CCallLogPage::OnDeleteAll() {
    m_callLog.Open(kCallLogFile);
    if (RefuseReadOnly()) return;
    m_callLog.DeleteAll();
    m_callLog.Close();
    FillList();
}

bool CCallLogPage::RefuseReadOnly() {
    if (!m_callLog.IsReadOnly()) return false;
    m_callLog.Close();
    std::error_code ignored;
    const std::string file = std::filesystem::absolute(kCallLogFile, ignored).string();
    platform::ShowMessageBox(resources::LoadString(resources::IDS_CALL_LOG_READ_ONLY) + " " +
                                 platform::text::IsolateBidi(file),
                             resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, GetWindow());
    return true;
}
