#pragma once

#include "ui/CPropertyPage.h"

#include <string>

// The User Information sheet's Notes page (template 110): the entry's notes under a heading
// that shows its name. Enter in the notes presses OK; Ctrl+Enter starts a new line.
class CNotesPropertyPage : public ui::CPropertyPage {
  public:
    CNotesPropertyPage();

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    void SetNotes(const std::string& notes) { m_notes = notes; }
    const std::string& GetNotes() const { return m_notes; }

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnApply() override;

  private:
    std::string m_name;
    std::string m_notes;
};
