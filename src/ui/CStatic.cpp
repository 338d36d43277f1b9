/*
 * Shows pictures and icons on the QLabel bound to the control; a missing widget or one of another
 * kind makes each call do nothing or answer a null pixmap.
 */
#include "ui/CStatic.h"

#include <QLabel>

namespace ui {

void CStatic::SetBitmap(const QPixmap& picture) {
    auto* label = qobject_cast<QLabel*>(m_widget.data());
    if (label == nullptr) return;
    const QSize client = GetClientSize();
    QPixmap shown = picture;
    if (!picture.isNull() && !client.isEmpty() &&
        (picture.width() > client.width() || picture.height() > client.height())) {
        // Fits both sides: a 400x200 picture in a 100x100 area becomes 100x50, and GetBitmap then
        // returns that reduced copy.
        shown = picture.scaled(client, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    label->setPixmap(shown);
}

QPixmap CStatic::GetBitmap() const {
    auto* label = qobject_cast<QLabel*>(m_widget.data());
    return label != nullptr ? label->pixmap() : QPixmap();
}

void CStatic::SetIcon(const QIcon& icon) {
    auto* label = qobject_cast<QLabel*>(m_widget.data());
    if (label == nullptr) return;
    const QSize client = GetClientSize();
    // At most 32, less in a small area: 48x20 gives 20.
    const int side = client.isEmpty() ? 32 : qMin(32, qMin(client.width(), client.height()));
    label->setPixmap(icon.pixmap(side, side));
}

}  // namespace ui
