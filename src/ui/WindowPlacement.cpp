#include "ui/WindowPlacement.h"

#include <QWidget>
#include <QWindow>

namespace ui {

QPoint ClientOriginForFrame(QPoint frameCorner, const QMargins& frameMargins) {
    return frameCorner + QPoint(frameMargins.left(), frameMargins.top());
}

QMargins FrameMargins(const QWidget* window) {
    if (const QWindow* native = window->windowHandle()) return native->frameMargins();
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

QRect FrameRect(const QWidget* window) {
    if (const QWindow* native = window->windowHandle()) return native->frameGeometry();
    return window->frameGeometry();
}

void PlaceWindowFrame(QWidget* window, QPoint frameCorner) {
    if (!window->testAttribute(Qt::WA_WState_Created)) {
        // Before the native window exists Qt takes a move as the frame's place.
        window->move(frameCorner);
        return;
    }
    window->setGeometry(
        QRect(ClientOriginForFrame(frameCorner, FrameMargins(window)), window->size()));
}

}  // namespace ui
