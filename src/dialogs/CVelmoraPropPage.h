#pragma once

#include "ui/CPropertyPage.h"

// The control's one property page (template 100, caption "General"), without controls.
class CVelmoraPropPage : public ui::CPropertyPage {
  public:
    CVelmoraPropPage();
};
