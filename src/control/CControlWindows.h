#pragma once

#include "control/ControlWindows.h"

#include <memory>

class CMainPropertySheet;

// The windows module's ControlWindows: the main sheet on the control's store and the About box.
// Made, it installs the dialog toolkit's services of this module, as the control does its own.
class CControlWindows final : public ControlWindows {
  public:
    CControlWindows();
    ~CControlWindows() override;

    void DoMainDialog(CControlEvents* events, CAddresses* store) override;
    bool IsMainSheetShown() const override;
    void CancelMainSheet() override;
    void ForgetMainSheet() override;
    void AboutBox() override;

  private:
    std::unique_ptr<CMainPropertySheet> m_pMainSheet;
};
