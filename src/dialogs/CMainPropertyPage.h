#pragma once

#include "dialogs/CAddressListBox.h"
#include "events/PublishedAddressBook.h"
#include "ui/CButton.h"
#include "ui/CListBox.h"
#include "ui/CPropertyPage.h"
#include "ui/CStatic.h"

#include <string>
#include <vector>

class AddressList;
class CAddresses;
class CControlEvents;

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
    CAddresses* GetAddressStore() const { return m_pAddresses; }

    // The page's own list, the one it publishes. It works on the page's list box while its
    // window exists and is empty otherwise.
    AddressList& GetAddressList() { return m_addressListAdapter; }

    // Looks up a directory name on the ULS servers before calling it; with no server to ask it
    // shows the no-server message.
    void StartOnlineLookup(const std::string& address);
    // Ends a lookup that is waiting for an answer, telling the user; otherwise does nothing.
    void AbortOnlineLookup();
    bool IsWaitingForLookup() const { return m_bWaiting; }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnCommand(int id, int notifyCode) override;
    void OnContextMenu(QWidget* control, QPoint globalPos) override;
    // vCard files dropped from the desktop become entries, each selected without the summary.
    void OnDropFiles(const std::vector<std::string>& paths) override;

  private:
    void RefreshSummary();
    void FillList();
    void OnFindTextChanged();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnCall();
    // The selected item's row made current in the store; false when there is none.
    bool SeekSelected();

    ui::CStatic m_picture;
    ui::CListBox m_addressList;
    ui::CStatic m_summaryAddressControl;
    ui::CStatic m_summaryNameControl;
    ui::CButton m_callButton;
    std::string m_summaryName;
    std::string m_summaryAddress;
    std::string m_findText;
    std::string m_summaryConnectType;
    bool m_bWaiting = false;
    CControlEvents* m_pEvents = nullptr;
    CAddresses* m_pAddresses = nullptr;

    CAddressListBox m_addressListAdapter{m_addressList};
    // Last, so they are withdrawn before the list they publish goes.
    events::CAddressListPublication m_listPublication;
    events::CAddressStorePublication m_storePublication;
};
