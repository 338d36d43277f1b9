#pragma once

#include "ui/CDialog.h"

#include <string>

namespace ui {

class CPropertySheet;

// A page of a property sheet. The page object lives as long as its sheet; its window is made
// from the template when its tab is first shown and destroyed when the sheet closes.
class CPropertyPage : public CDialog {
  public:
    explicit CPropertyPage(const DialogTemplate& dialogTemplate);

    // The tab caption: the template's caption.
    std::string GetCaption() const;

    // Asks the sheet to make its changes final: OK reads "Close", Cancel is disabled.
    void CancelToClose();
    // Enables the sheet's Apply button (when it has one).
    void SetModified(bool changed = true);

    // The page becomes the active one; the base writes the fields into the controls again on
    // every activation after the first of a window.
    virtual bool OnSetActive();
    // The page is being left; false keeps it. The base reads the fields back.
    virtual bool OnKillActive();
    // OK or Apply was pressed; false keeps the sheet open on this page. The base calls OnOK.
    virtual bool OnApply();
    // The sheet is being cancelled; the base calls OnCancel.
    virtual void OnReset();

  protected:
    bool OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;

  private:
    friend class CPropertySheet;
    QWidget* CreatePageWindow(QWidget* parent);

    CPropertySheet* m_sheet = nullptr;
    bool m_firstSetActive = true;
};

}  // namespace ui
