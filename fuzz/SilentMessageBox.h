#pragma once

#include "platform/messagebox/MessageBox.h"

// Answers every message box at once, so fuzzing writes nothing for each faulty input.
class SilentMessageBox final : public platform::MessageBoxService {
  public:
    SilentMessageBox() { platform::SetMessageBoxService(this); }
    ~SilentMessageBox() { platform::SetMessageBoxService(nullptr); }
    SilentMessageBox(const SilentMessageBox&) = delete;
    SilentMessageBox& operator=(const SilentMessageBox&) = delete;

    int ShowMessageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
};
