#pragma once

#include "platform/uls/Uls.h"
#include "ui/CButton.h"
#include "ui/CComboBox.h"
#include "ui/CImageList.h"
#include "ui/CListView.h"
#include "ui/CPropertyPage.h"

#include <QPointer>

#include <cstdint>
#include <string>

class CControlEvents;
class QLabel;
class UlsQueryDoneEvent;
class UlsResultReceiver;

// The ULS search page (template 202): the servers of uls.dat in a box, a keyword search on the
// chosen server, the users found in a list that pages on with "More...", and Call and Add for
// the user picked. One connection at a time: each search closes the previous one, and results
// keep arriving (also while another page is shown) until the next search or the window goes.
class CUlsSearchPropPage : public ui::CPropertyPage {
  public:
    CUlsSearchPropPage();
    ~CUlsSearchPropPage() override;

    void SetControlEvents(CControlEvents* events) { m_pEvents = events; }
    CControlEvents* GetControlEvents() const { return m_pEvents; }

    bool OnSetActive() override;

    // Searches the chosen server for `keyword` as a fresh query, which becomes the page's
    // keyword: at once when the page's window exists, otherwise as the search of the window's
    // set-up, so that exactly one query goes out either way (the sheet then shows the page).
    void SearchFor(const std::string& keyword);

  protected:
    bool OnCommand(int id, int notifyCode) override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnInitDialog() override;
    bool OnNotify(int id, const ui::NMLISTVIEW& info) override;

  private:
    void FillServerBox();
    void OnServerChosen();
    void Search();
    // One user found; false when the page has no list to show it in.
    bool OnUlsResult(const UlsResult& result);
    // The search ended; a server that cannot be reached says so where the list would be.
    void OnUlsDone(const UlsQueryDoneEvent& done);
    void ShowInListPlace(const std::string& text);
    void CreateColumns();
    void WidenColumn(int column, const std::string& text);
    void OnSort(int column);
    void OnCall();
    void OnAdd();
    std::string CellText(int row, int column) const;

    ui::CButton m_searchButton;
    ui::CListView m_list;
    ui::CComboBox m_serverBox;
    std::string m_keyword;
    std::string m_server;  // the one searched
    UlsHandle m_handle = 0;
    int m_rowCount = 0;
    int m_batchCount = 0;
    int m_continuationCount = 0;
    int m_rememberedRow = -1;
    int m_sortColumn = 0;
    bool m_columnsReady = false;
    ui::CImageList m_images;
    CControlEvents* m_pEvents = nullptr;
    // Lives with the window, so results still queued when it goes are dropped.
    QPointer<UlsResultReceiver> m_receiver;
    QPointer<QLabel> m_listPlace;
};
