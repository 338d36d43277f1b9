#pragma once

#include "ui/CWnd.h"

#include <QPixmap>

class QAbstractButton;

namespace ui {

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// A push button, check box or radio button; bitmap buttons show a picture instead of text.
class CButton : public CWnd {
  public:
    int GetCheck() const;
    void SetCheck(int state);
    // Shows the picture at its own size in place of the caption.
    void SetBitmap(const QPixmap& picture);
};

// Shows the picture at its own size in place of a button's caption (bitmap buttons); the
// caption's mnemonic still presses the button, and the caption stays its accessible name.
void ShowPictureInsteadOfText(QAbstractButton* button, const QPixmap& picture);

}  // namespace ui
