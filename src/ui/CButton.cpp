/*
 * Reads and sets a Qt button's state through the wrapped widget. When that widget is gone or is no
 * button, setters do nothing and the state reads as unchecked.
 */
#include "ui/CButton.h"

#include "ui/ControlText.h"

#include <QAbstractButton>
#include <QIcon>
#include <QKeySequence>

namespace ui {

int CButton::GetCheck() const {
    auto* button = qobject_cast<QAbstractButton*>(m_widget.data());
    return button != nullptr && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
    if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data()))
        button->setChecked(state == BST_CHECKED);
}

void CButton::SetBitmap(const QPixmap& picture) {
    auto* button = qobject_cast<QAbstractButton*>(m_widget.data());
    if (button == nullptr) return;
    ShowPictureInsteadOfText(button, picture);
}

void ShowPictureInsteadOfText(QAbstractButton* button, const QPixmap& picture) {
    // The caption's mnemonic and name stay with the button when its text goes.
    const QString caption = button->text();
    // Taken while the caption is still there: "&Dial" yields Alt+D.
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    if (!caption.isEmpty() && button->accessibleName().isEmpty())
        button->setAccessibleName(StripMnemonic(caption.toStdString()));
    button->setText(QString());
    // Has to follow setText, which replaces the button's shortcut with the mnemonic of the new
    // text, here none.
    if (!mnemonic.isEmpty()) button->setShortcut(mnemonic);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
}

}  // namespace ui
