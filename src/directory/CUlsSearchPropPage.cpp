/*
 * Searches the default directory server by keyword and lists the people found, who can then be
 * called or added to the address book. Search opens a connection and sends the query; the answers
 * come back later through the receiver, one OnUlsResult for each person and OnUlsDone at the end.
 * The number of results since the last search decides whether the next one starts afresh or asks
 * for the following batch. Calling and adding work on the remembered row, which follows the
 * selection and is found again after a sort.
 */
#include "directory/CUlsSearchPropPage.h"

#include "directory/CUlsServerList.h"
#include "directory/UlsResultReceiver.h"
#include "events/CControlEvents.h"
#include "events/CallVerifiedAddress.h"
#include "events/PublishedAddressBook.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/text/Collation.h"
#include "platform/text/Trim.h"
#include "platform/text/Utf8.h"
#include "platform/uls/UlsQueryDoneEvent.h"
#include "platform/uls/UnreachableServersText.h"
#include "resources/Resources.h"
#include "settings/SettingsFile.h"
#include "ui/ApplicationServices.h"
#include "ui/CDataExchange.h"
#include "ui/Notifications.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include <array>
#include <cstring>

namespace {

using resources::IDC_KEYWORD;
using resources::IDC_SEARCH;
using resources::IDC_ULS_ADD;
using resources::IDC_ULS_CALL;
using resources::IDC_ULS_RESULTS;
using resources::IDC_ULS_SERVERS;

constexpr int kKeywordLimit = 256;
// A full batch: from this many results on, the next search asks for the following ones.
constexpr int kBatchSize = 25;
// Item data of the first row; later rows count up from it, so the third row inserted carries 10002
// wherever a sort moves it.
constexpr std::int32_t kFirstItemData = 10000;
// Cell texts are read back into a buffer of this many characters.
constexpr std::size_t kCellTextLimit = 511;
// These indexes must agree with the order of kColumns and of the texts that OnUlsResult puts in a
// row.
constexpr int kNameColumn = 0;
constexpr int kEmailColumn = 1;
constexpr int kIpAddressColumn = 2;
constexpr int kCommentsColumn = 3;
constexpr int kColumnCount = 7;

// The string resource of a column's heading and the width the column starts with.
struct Column {
    int heading;
    int width;
};
constexpr std::array<Column, kColumnCount> kColumns{{{resources::IDS_COLUMN_NAME, 125},
                                                     {resources::IDS_COLUMN_EMAIL, 100},
                                                     {resources::IDS_COLUMN_IP_ADDRESS, 100},
                                                     {resources::IDS_COLUMN_COMMENTS, 125},
                                                     {resources::IDS_COLUMN_CITY, 100},
                                                     {resources::IDS_COLUMN_STATE, 50},
                                                     {resources::IDS_COLUMN_COUNTRY, 50}}};

// A result may leave a field null; it is shown as an empty cell.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

std::string Trim(const std::string& text) {
    return std::string(platform::text::Trim(text, " \t\r\n\v\f"));
}

}  // namespace

CUlsSearchPropPage::CUlsSearchPropPage()
    : CPropertyPage(*resources::FindDialog(resources::IDD_ULS_SEARCH)) {}

CUlsSearchPropPage::~CUlsSearchPropPage() {
    // Search closes the previous handle before it opens another, so at most one is left to close
    // here; 0 means none is open.
    if (m_handle != 0) UlsClose(m_handle);
    m_images.DeleteImageList();
}

void CUlsSearchPropPage::DoDataExchange(ui::CDataExchange* pDX) {
    ui::DDX_Control(pDX, IDC_SEARCH, m_searchButton);
    ui::DDX_Control(pDX, IDC_ULS_RESULTS, m_list);
    ui::DDX_Control(pDX, IDC_ULS_SERVERS, m_serverBox);
    ui::DDX_Text(pDX, IDC_KEYWORD, m_keyword);
    ui::DDV_MaxChars(pDX, m_keyword, kKeywordLimit);
}

bool CUlsSearchPropPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // The receiver is the callback window of every query this page sends, so it must exist before
    // the first Search below.
    m_receiver = new UlsResultReceiver(
        GetWindow(), [this](const UlsResult& result) { return OnUlsResult(result); },
        [this](const UlsQueryDoneEvent& done) { OnUlsDone(done); });
    // The list of a new window has no columns yet; the first result creates them.
    m_columnsReady = false;
    // A new window starts with "&Search" and an empty list, so its first search is fresh.
    m_batchCount = 0;
    FillServerBox();
    Search();
    CancelToClose();
    // The search left the focus in the keyword box.
    return false;
}

// Starts a fresh search for a keyword given from outside. Before the page has a window, the
// keyword is only stored in m_keyword.
void CUlsSearchPropPage::SearchFor(const std::string& keyword) {
    m_keyword = platform::text::LeftCharacters(keyword, kKeywordLimit);
    m_batchCount = 0;
    if (GetWindow() == nullptr) return;
    // Search reads the box back into m_keyword, so the new keyword has to be in the box first.
    UpdateData(false);
    // Writing the box may have told the page of a changed keyword; the query is fresh anyway.
    m_batchCount = 0;
    Search();
}

bool CUlsSearchPropPage::OnSetActive() {
    CPropertyPage::OnSetActive();
    // The list is read again on each activation, which also puts the selection back on the default
    // server if the file names it.
    FillServerBox();
    m_continuationCount = 0;
    return true;
}

bool CUlsSearchPropPage::OnCommand(int id, int notifyCode) {
    if (id == IDC_ULS_SERVERS && notifyCode == ui::CBN_SELENDOK) {
        OnServerChosen();
        return true;
    }
    if (id == IDC_KEYWORD && notifyCode == ui::EN_CHANGE) {
        // A changed keyword makes the next search a fresh one. If the counts stayed, a click after
        // a full batch would send the new keyword with the offset of the old one.
        m_batchCount = 0;
        m_continuationCount = 0;
        m_searchButton.SetWindowText(resources::LoadString(resources::IDS_SEARCH));
        return true;
    }
    if (notifyCode == ui::BN_CLICKED) {
        switch (id) {
            case IDC_SEARCH:
                Search();
                return true;
            case IDC_ULS_CALL:
                OnCall();
                return true;
            case IDC_ULS_ADD:
                OnAdd();
                return true;
            default:
                break;
        }
    }
    return CPropertyPage::OnCommand(id, notifyCode);
}

bool CUlsSearchPropPage::OnNotify(int id, const ui::NMLISTVIEW& info) {
    if (id != IDC_ULS_RESULTS) return CPropertyPage::OnNotify(id, info);
    switch (info.code) {
        case ui::LVN_ITEMCHANGED:
            // Keeps m_rememberedRow in step with the selection; OnCall and OnAdd read it instead
            // of asking the list.
            ui::TrackSelectedRow(info, m_rememberedRow);
            return true;
        case ui::NM_DBLCLK:
            OnCall();
            return true;
        case ui::LVN_COLUMNCLICK:
            OnSort(info.iSubItem);
            return true;
        default:
            return CPropertyPage::OnNotify(id, info);
    }
}

// Fills the box from the server file and selects the default server. A default that the file does
// not list leaves the box without a selection, while Search still uses it, as it reads the
// settings.
void CUlsSearchPropPage::FillServerBox() {
    std::string defaultServer;
    SettingsFile::ReadDefaultServer(defaultServer);
    CUlsServerList::LoadServers("uls.dat");
    const std::uint16_t count = CUlsServerList::GetServerCount();
    // Without servers the box keeps what it lists.
    if (count > 0) m_serverBox.ResetContent();
    int position = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const UlsServerEntry* entry = CUlsServerList::GetServer(i);
        if (entry == nullptr) continue;
        // Skipped entries take no position: with the second of three entries skipped, the third
        // lands at position 1. This is why position is counted apart from i.
        if (entry->IsFour11()) continue;
        const std::string name(entry->Name());
        // At a position, so the box keeps the file's order although it sorts what is added.
        m_serverBox.InsertString(position, name);
        // The port travels with the row, so OnServerChosen can save it without loading the file
        // again.
        m_serverBox.SetItemData(position, entry->Port);
        if (name == defaultServer) m_serverBox.SetCurSel(position);
        ++position;
    }
    if (defaultServer.empty() && count > 0) {
        m_serverBox.SetCurSel(0);
        // The file's first server becomes the default, whatever its name.
        const UlsServerEntry* first = CUlsServerList::GetServer(0);
        SettingsFile::WriteDefaultServer(std::string(first->Name()));
        SettingsFile::WriteDefaultPort(first->Port);
    }
    // Freed last, since the loop and the default above work on entries of the loaded list.
    CUlsServerList::FreeServers();
}

void CUlsSearchPropPage::OnServerChosen() {
    const int selected = m_serverBox.GetCurSel();
    if (selected != ui::CB_ERR) {
        const std::string server = m_serverBox.GetLBText(selected);
        if (!server.empty()) {
            // Saved before searching, because Search takes the server and port from the settings
            // and not from the box.
            SettingsFile::WriteDefaultServer(server);
            SettingsFile::WriteDefaultPort(m_serverBox.GetItemData(selected));
        }
    }
    Search();
}

// Empties the list, connects anew and sends the query for the keyword in the box. When
// m_batchCount shows a full batch, the query continues the last one: after 25 results for "smith"
// it becomes "smith OFFSET:=1", and after 25 more "smith OFFSET:=2". With only 10 results, the
// next search is plain "smith" again.
void CUlsSearchPropPage::Search() {
    ShowInListPlace({});
    m_list.DeleteAllItems();
    // The columns widen to the texts of one search, its "More..." pages included; a new
    // search starts again from the template's widths.
    if (m_columnsReady && m_batchCount < kBatchSize) {
        for (int column = 0; column < kColumnCount; ++column)
            m_list.SetColumnWidth(column, kColumns[static_cast<std::size_t>(column)].width);
    }
    // Both belong to the rows just deleted: the next result goes in at row 0, and no row is
    // selected to call or add.
    m_rowCount = 0;
    m_rememberedRow = -1;
    if (m_handle != 0) {
        UlsClose(m_handle);
        m_handle = 0;
    }
    std::string server;
    SettingsFile::ReadDefaultServer(server);
    const std::int32_t port = SettingsFile::ReadDefaultPort();
    // With no default server or a zero port nothing is opened; the query is then left out and the
    // list stays empty.
    if (!server.empty() && port != 0) m_handle = UlsOpen(server.c_str(), port);
    // Kept for OnUlsDone, which names this server if it turns out to be unreachable.
    m_server = server;
    UpdateData(true);
    if (m_handle != 0) {
        std::string query = m_keyword;
        if (m_batchCount < kBatchSize) {
            m_continuationCount = 0;
        } else {
            ++m_continuationCount;
            // Trimmed because an empty keyword would otherwise leave a leading blank: the query is
            // then just "OFFSET:=1".
            query = Trim(m_keyword + " OFFSET:=" + std::to_string(m_continuationCount));
        }
        // Set before the query is sent, so that its results have a window to arrive at.
        UlsSetNameQueryCallBackWindow(m_handle, m_receiver.data());
        UlsNameQuery(m_handle, query.c_str());
    }
    if (auto* keyword = qobject_cast<QLineEdit*>(GetDlgItem(IDC_KEYWORD))) {
        keyword->setFocus(Qt::OtherFocusReason);
        // With the whole keyword selected, typing replaces it.
        keyword->selectAll();
    }
    // Cleared only now, as the column widths and the query above still needed the old count. From
    // here it counts the results of this query, and the button offers more only once they fill a
    // batch.
    m_batchCount = 0;
    m_searchButton.SetWindowText(resources::LoadString(resources::IDS_SEARCH));
}

void CUlsSearchPropPage::CreateColumns() {
    // The order matters: OnUlsResult picks image 0 for a person and 1 for a busy one.
    m_list.SetSmallIcons(m_images, {resources::IDI_PERSON, resources::IDI_PERSON_BUSY});
    for (int column = 0; column < kColumnCount; ++column) {
        const Column& layout = kColumns[static_cast<std::size_t>(column)];
        m_list.InsertColumn(column, resources::LoadString(layout.heading), ui::LVCFMT_LEFT,
                            layout.width);
    }
    m_columnsReady = true;
}

// Adds one person as the last row. Answers false when there is no list to add to.
bool CUlsSearchPropPage::OnUlsResult(const UlsResult& result) {
    if (!m_list.IsAttached()) return false;
    if (!m_columnsReady) CreateColumns();
    // A status containing "s=b" shows the busy icon; a null status counts as not busy.
    const bool busy = result.status != nullptr && std::strstr(result.status, "s=b") != nullptr;
    ui::ListViewItem item;
    item.texts = {Text(result.name),     Text(result.email), Text(result.ipAddress),
                  Text(result.comments), Text(result.city),  Text(result.state),
                  Text(result.country)};
    item.image = busy ? 1 : 0;
    item.data = kFirstItemData + m_rowCount;
    std::vector<ui::ListViewItem> row;
    row.push_back(std::move(item));
    m_list.InsertItems(m_rowCount, std::move(row));
    WidenColumn(kCommentsColumn, Text(result.comments));
    WidenColumn(kNameColumn, Text(result.name));
    ++m_rowCount;
    ++m_batchCount;
    // The 25th result turns the button into the one for more, and the same count makes the next
    // Search a continuation.
    if (m_batchCount >= kBatchSize)
        m_searchButton.SetWindowText(resources::LoadString(resources::IDS_MORE));
    return true;
}

void CUlsSearchPropPage::OnUlsDone(const UlsQueryDoneEvent& done) {
    // Only an unreachable server gets a message; a query that ends without results leaves the list
    // empty.
    if (done.Unreachable()) {
        ShowInListPlace(platform::uls::UnreachableServersText({{m_server, done.Problem()}}));
    }
}

// Shows a message over the list's rows, or hides it when the text is empty. Without a list there
// is nothing to cover, so the text is dropped.
void CUlsSearchPropPage::ShowInListPlace(const std::string& text) {
    QTreeView* view = m_list.IsAttached() ? m_list.GetTreeView() : nullptr;
    if (text.empty() || view == nullptr) {
        if (m_listPlace) m_listPlace->hide();
        return;
    }
    if (!m_listPlace) {
        // As a child of the viewport the label is deleted along with it. It is made on first need
        // and then reused.
        m_listPlace = new QLabel(view->viewport());
        // Plain text, so that markup characters in a server name or problem text appear as they
        // are.
        m_listPlace->setTextFormat(Qt::PlainText);
        m_listPlace->setWordWrap(true);
        m_listPlace->setAlignment(Qt::AlignCenter);
    }
    m_listPlace->setText(QString::fromStdString(text));
    // Fitted at each showing, since the list may have changed size since the last one.
    m_listPlace->setGeometry(view->viewport()->rect());
    m_listPlace->show();
}

// Columns only grow: a name column at 125 becomes 180 for a text that wide, and a later text of
// 140 leaves it at 180.
void CUlsSearchPropPage::WidenColumn(int column, const std::string& text) {
    const int width = m_list.GetStringWidth(text);
    if (width > m_list.GetColumnWidth(column)) m_list.SetColumnWidth(column, width);
}

std::string CUlsSearchPropPage::CellText(int row, int column) const {
    return std::string(
        platform::text::LeftCharacters(m_list.GetItemText(row, column), kCellTextLimit));
}

void CUlsSearchPropPage::OnSort(int column) {
    if (column < 0 || column >= kColumnCount) return;
    m_sortColumn = column;
    // The remembered row moves with the sort; it is found again by its item data.
    const std::int32_t remembered = m_rememberedRow != -1 ? m_list.GetItemData(m_rememberedRow) : 0;
    // Ascending in the address list's order, empty texts last: a non-empty text keys as a zero
    // byte and its collation key (which holds no zero byte), an empty one as a single byte above.
    m_list.SortItemsByColumnKey(m_sortColumn, [](const std::string& text) {
        // Cut to the same length as CellText, so characters beyond the limit do not affect the
        // order.
        const std::string_view cell = platform::text::LeftCharacters(text, kCellTextLimit);
        if (cell.empty()) return std::string(1, '\1');
        return std::string(1, '\0') + platform::text::CollationKey(cell);
    });
    // If the row with data 10002 was remembered and the sort moved it to the top, the remembered
    // row becomes 0.
    if (m_rememberedRow != -1) m_rememberedRow = m_list.FindItemData(remembered);
}

// Calls the person in the remembered row and closes the page through OnOK. Without a selection it
// only beeps and stays open; a row with an empty address places no call but still ends in OnOK.
void CUlsSearchPropPage::OnCall() {
    if (m_rememberedRow == -1) {
        ui::Beep();
        return;
    }
    const std::string address = CellText(m_rememberedRow, kIpAddressColumn);
    const std::string name = CellText(m_rememberedRow, kNameColumn);
    if (!address.empty())
        events::CallVerifiedAddress(m_pEvents, {name, address, "TCP/IP", 28}, GetWindow());
    OnOK();
}

// Adds the person in the remembered row to the published address book. Without a selection nothing
// happens, and the confirmation appears only when the adding succeeded.
void CUlsSearchPropPage::OnAdd() {
    if (m_rememberedRow == -1) return;
    const std::string name = CellText(m_rememberedRow, kNameColumn);
    const std::string email = CellText(m_rememberedRow, kEmailColumn);
    const std::string address = CellText(m_rememberedRow, kIpAddressColumn);
    if (!events::AddToPublishedAddressBook(name, email, "TCP/IP", &address)) return;
    platform::ShowMessageBox(resources::LoadString(resources::IDS_USER_ADDED),
                             resources::LoadString(resources::IDS_USER_LOCATION_SERVICE),
                             platform::MB_OK, GetWindow());
}
