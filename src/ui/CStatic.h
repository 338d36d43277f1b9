#pragma once

#include "ui/CWnd.h"

#include <QIcon>
#include <QPixmap>

namespace ui {

// A static text, icon or bitmap.
class CStatic : public CWnd {
  public:
    // Shows the picture, scaled down to the client area when it is larger (aspect kept).
    void SetBitmap(const QPixmap& picture);
    QPixmap GetBitmap() const;
    void SetIcon(const QIcon& icon);
};

}  // namespace ui
