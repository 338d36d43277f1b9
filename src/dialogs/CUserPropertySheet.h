#pragma once

#include "dialogs/CAudioPropertyPage.h"
#include "dialogs/CConnectionPropertyPage.h"
#include "dialogs/CNotesPropertyPage.h"
#include "dialogs/CUserPropertyPage.h"
#include "dialogs/CUserSheetEvents.h"
#include "dialogs/CVideoPropertyPage.h"
#include "ui/CPropertySheet.h"

#include <string>
#include <string_view>

// The modal "User Information" sheet for one new or edited entry: the General and Notes tabs.
// The values live in the pages; the caller sets them, shows the sheet and, after OK, reads them
// back. Each change of the address the user makes classifies the connection type anew.
class CUserPropertySheet : public ui::CPropertySheet, public CUserSheetEvents {
  public:
    explicit CUserPropertySheet(QWidget* parent = nullptr, int selectPage = 0);
    ~CUserPropertySheet() override;

    void SetName(const std::string& name);
    std::string GetName() const { return m_generalPage.GetName(); }
    void SetAddress(const std::string& address) { m_generalPage.SetAddress(address); }
    std::string GetAddress() const { return m_generalPage.GetAddress(); }
    void SetConnectType(const std::string& type) { m_connectionPage.SetConnectType(type); }
    std::string GetConnectType() const { return m_connectionPage.GetConnectType(); }
    void SetPicture(const std::string& picture) { m_generalPage.SetPicture(picture); }
    std::string GetPicture() const { return m_generalPage.GetPicture(); }
    // The address book's folder, against which a relative picture is found.
    void SetPictures(const EntryPictures& pictures) { m_generalPage.SetPictures(pictures); }
    void SetNotes(const std::string& notes) { m_notesPage.SetNotes(notes); }
    std::string GetNotes() const { return m_notesPage.GetNotes(); }

    // Shows the sheet without an Apply button; answers IDOK or IDCANCEL.
    int DoModal() override;

    void AddressChanged(const std::string& address) override;
    void NameChanged(const std::string& name) override;

  private:
    // Members in construction order; destroyed in reverse.
    CUserPropertyPage m_generalPage;
    CConnectionPropertyPage m_connectionPage;
    CVideoPropertyPage m_videoPage;
    CAudioPropertyPage m_audioPage;
    CNotesPropertyPage m_notesPage;
};
