#pragma once

#include "ui/CWnd.h"

namespace ui {

// A single-line or multi-line edit box.
class CEdit : public CWnd {
  public:
    // Refuses typing past `characters` characters (0: no limit). Single-line boxes only.
    void LimitText(int characters);
    void SetSel(int start, int end);
    void ReplaceSel(const std::string& text);
};

}  // namespace ui
