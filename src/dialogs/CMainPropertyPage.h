#pragma once

#include "dialogs/CAddressListBox.h"
#include "events/PublishedAddressBook.h"
#include "platform/uls/Uls.h"
#include "store/AddressRecord.h"
#include "ui/CButton.h"
#include "ui/CListBox.h"
#include "ui/CPropertyPage.h"
#include "ui/CStatic.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AddressList;
class CAddresses;
class CControlEvents;
class CUlsConnection;
class UlsQueryDoneEvent;
class UlsResultReceiver;
struct UlsResult;

// The Personal Address Book page (template 106), the main sheet's first page: the sorted list of
// every entry, a find box that selects the first entry whose name begins with what is typed, a
// summary of the selected entry, and New, Edit, Delete and Call. The page object lives as long
// as the control and keeps its texts across showings; its window is made anew each time.
class CMainPropertyPage : public ui::CPropertyPage {
  public:
    CMainPropertyPage();
    ~CMainPropertyPage() override;

    void SetControlEvents(CControlEvents* events) { m_pEvents = events; }
    // Also publishes the store process-wide (events::PublishedAddressStore) for the ULS search
    // page's Add; the page's list is published from its construction. Both are withdrawn when the
    // page goes, unless a later page or store has replaced them.
    void SetAddressStore(CAddresses* addresses);
    CControlEvents* GetControlEvents() const { return m_pEvents; }
    // What Enter in the find box does when the typed text matches no entry: the sheet searches
    // the directory for it.
    void SetDirectorySearch(std::function<void(const std::string&)> search) {
        m_directorySearch = std::move(search);
    }
    CAddresses* GetAddressStore() const { return m_pAddresses; }

    // The page's own list, the one it publishes. It works on the page's list box while its
    // window exists and is empty otherwise.
    AddressList& GetAddressList() { return m_addressListAdapter; }

    // Looks up a directory name on every ULS server of uls.dat before calling it: the first
    // user a server reports is called at the IP address found, and with no answer in 25
    // seconds the user is told; when no server could be reached at all, as soon as the last
    // one failed. With no server to ask it shows the no-server message.
    void StartOnlineLookup(const std::string& address);
    // Ends a lookup that is waiting for an answer, telling the user; otherwise does nothing.
    void AbortOnlineLookup();
    bool IsWaitingForLookup() const { return m_bWaiting; }
    // The servers asked on a lookup, in the order asked.
    const std::deque<std::unique_ptr<CUlsConnection>>& GetUlsConnections() const {
        return m_connections;
    }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnCommand(int id, int notifyCode) override;
    void OnContextMenu(QWidget* control, QPoint globalPos) override;
    // vCard files dropped from the desktop become entries, each selected without the summary.
    void OnDropFiles(const std::vector<std::string>& paths) override;
    void OnTimer(int id) override;

  private:
    void RefreshSummary();
    void FillList();
    void OnFindTextChanged();
    // Enter in the find box: true when it went to the directory, the text matching no entry.
    bool OnFindEnter();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnCall();
    // The selected item's row made current in the store; false when there is none.
    bool SeekSelected();
    // A user found by the lookup; false when no lookup is waiting.
    bool OnUlsResult(const UlsResult& result);
    // A server's query of the lookup ended.
    void OnUlsDone(const UlsQueryDoneEvent& done);

    ui::CStatic m_picture;
    ui::CListBox m_addressList;
    ui::CStatic m_summaryAddressControl;
    ui::CStatic m_summaryNameControl;
    ui::CButton m_callButton;
    std::string m_summaryName;
    std::string m_summaryAddress;
    std::string m_findText;
    std::string m_summaryConnectType;
    // The entry the summary shows, as it was read: calls out to the host may move the store's
    // cursor, so what the summary and Call use is taken from here.
    AddressRecord m_shown;
    // The lookup's state is the page's own, so pages of two controls never disturb each other;
    // the Call button it re-enables is this page's, held by a guarded pointer.
    std::deque<std::unique_ptr<CUlsConnection>> m_connections;
    bool m_bWaiting = false;
    bool m_bAnswered = false;
    // A server found the user but gave no address to call: the time-out says so.
    bool m_bFoundWithoutAddress = false;
    // The servers of the waiting lookup whose query has not ended, and those not reached
    // with why.
    std::set<UlsHandle> m_lookupOpen;
    std::map<UlsHandle, std::string> m_unreachable;
    // Lives with the window, so results still queued when it goes are dropped.
    QPointer<UlsResultReceiver> m_receiver;
    CControlEvents* m_pEvents = nullptr;
    CAddresses* m_pAddresses = nullptr;
    std::function<void(const std::string&)> m_directorySearch;

    CAddressListBox m_addressListAdapter{m_addressList};
    // Last, so they are withdrawn before the list they publish goes.
    events::CAddressListPublication m_listPublication;
    events::CAddressStorePublication m_storePublication;
};
