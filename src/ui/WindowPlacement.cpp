/*
 * Places top-level windows by the outer corner of their frame and converts between Qt's
 * device-independent pixels and the window system's. Frame margins come from the native window
 * when there is one and from the widget's own geometry otherwise. Points are scaled about the
 * top-left corner of the window's screen, sizes by the factor alone. Both are rounded to whole
 * pixels, so a value converted there and back can come out changed.
 */
#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace ui {
namespace {

const QScreen* ScreenOf(const QWidget* window) {
    if (const QScreen* screen = window->screen()) return screen;
    return QGuiApplication::primaryScreen();
}

qreal ScaleOf(const QWidget* window) {
    const QScreen* screen = ScreenOf(window);
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

QPoint OriginOf(const QWidget* window) {
    const QScreen* screen = ScreenOf(window);
    return screen != nullptr ? screen->geometry().topLeft() : QPoint();
}

int Scaled(int value, qreal scale) { return static_cast<int>(std::lround(value * scale)); }

}  // namespace

QPoint ClientOriginForFrame(QPoint frameCorner, const QMargins& frameMargins) {
    return frameCorner + QPoint(frameMargins.left(), frameMargins.top());
}

QMargins FrameMargins(const QWidget* window) {
    if (const QWindow* native = window->windowHandle()) return native->frameMargins();
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // QRect's right and bottom edges are inclusive on both rectangles, so the offset of one
    // cancels out: a frame ending at 108 and a client area ending at 104 give a margin of 4.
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
    // setGeometry takes the client area, so the corner is first moved in by the margins: (100,
    // 100) with 4 at the left and 30 at the top becomes (104, 130).
    window->setGeometry(
        QRect(ClientOriginForFrame(frameCorner, FrameMargins(window)), window->size()));
}

QPoint ToWindowSystemPixels(const QWidget* window, QPoint point) {
    const qreal scale = ScaleOf(window);
    const QPoint origin = OriginOf(window);
    // With a screen corner at x 1920 and a scale of 1.5, x 2020 becomes 1920 + 150 = 2070.
    return origin +
           QPoint(Scaled(point.x() - origin.x(), scale), Scaled(point.y() - origin.y(), scale));
}

QPoint FromWindowSystemPixels(const QWidget* window, QPoint pixels) {
    const qreal scale = ScaleOf(window);
    const QPoint origin = OriginOf(window);
    return origin + QPoint(Scaled(pixels.x() - origin.x(), 1 / scale),
                           Scaled(pixels.y() - origin.y(), 1 / scale));
}

QSize ToWindowSystemPixels(const QWidget* window, QSize size) {
    const qreal scale = ScaleOf(window);
    return QSize(Scaled(size.width(), scale), Scaled(size.height(), scale));
}

QSize FromWindowSystemPixels(const QWidget* window, QSize pixels) {
    const qreal scale = ScaleOf(window);
    return QSize(Scaled(pixels.width(), 1 / scale), Scaled(pixels.height(), 1 / scale));
}

}  // namespace ui
