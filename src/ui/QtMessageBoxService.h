#pragma once

#include "platform/messagebox/MessageBox.h"

namespace ui {

// Shows the process's message boxes as modal QMessageBoxes: plain text, icon and buttons
// from the flags, owned by the QWidget passed as owner. Where no person can answer
// (IsUnattended), each box is its unattended line on standard error instead.
class QtMessageBoxService final : public platform::MessageBoxService {
  public:
    int ShowMessageBox(const platform::MessageBoxRequest& request) override;
};

}  // namespace ui
