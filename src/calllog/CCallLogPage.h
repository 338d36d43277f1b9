#pragma once

#include "calllog/CCallLogFile.h"
#include "ui/CImageList.h"
#include "ui/CListView.h"
#include "ui/CPropertyPage.h"

#include <cstdint>
#include <string>

class CControlEvents;

// The call log page (template 219): lists the calls recorded in call.log and lets the user call
// a listed party again, delete one entry or clear the log. The file is opened for each task and
// closed again, so every activation shows what the host has written since.
class CCallLogPage : public ui::CPropertyPage {
  public:
    CCallLogPage();
    ~CCallLogPage() override;

    void SetControlEvents(CControlEvents* events) { m_pEvents = events; }
    CControlEvents* GetControlEvents() const { return m_pEvents; }

  protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnNotify(int id, const ui::NMLISTVIEW& info) override;
    bool OnCommand(int id, int notifyCode) override;
    // The list's pop-up (right click, the Menu key, Shift+F10): Add to Address Book, Call and
    // Delete, acting on the record under the pointer or, from the keyboard, the selected one.
    void OnContextMenu(QWidget* control, QPoint globalPos) override;

  private:
    void FillList();
    void SortList(int column);
    void OnCall();
    void OnDelete();
    void OnDeleteAll();
    // Adds the selected record's name and address, with the connection type its protocol
    // implies, to the published address book and says "User Added!".
    void OnAddToAddressBook();
    // Whether the published address book holds an entry of the selected record's name and
    // address; true too when no book is published, as nothing can be added then.
    bool SelectedIsInAddressBook();
    std::string SelectedText(int column) const;
    // Says that the log cannot be changed; true when it is read-only.
    bool RefuseReadOnly();
    // Keeps the selection on the record it was on when the items are rebuilt or reordered.
    void Reselect(std::int32_t selectedId, bool hadSelection);

    ui::CListView m_list;
    CCallLogFile m_callLog;
    ui::CImageList m_images;
    int m_selected = -1;
    int m_sortColumn = 0;
    bool m_ascending = true;
    // The list was filled by the set-up of the window that is being activated.
    bool m_filledBySetUp = false;
    CControlEvents* m_pEvents = nullptr;
};
