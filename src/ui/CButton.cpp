#include "ui/CButton.h"

#include "ui/ControlText.h"

#include <QAbstractButton>
#include <QIcon>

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
    // The caption leaves with the picture; the name it gave stays, with "&&" read as "&".
    if (!button->text().isEmpty())
        button->setAccessibleName(StripMnemonic(button->text().toStdString()));
    ShowPictureInsteadOfText(button, picture);
}

void ShowPictureInsteadOfText(QAbstractButton* button, const QPixmap& picture) {
    button->setText(QString());
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
}

}  // namespace ui
