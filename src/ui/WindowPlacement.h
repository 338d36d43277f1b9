#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// A window's place is its frame's outer corner, both when it is placed and when it is read
// back, so a saved place does not creep by the height of a title bar from one show to the next.

// The top-left corner of the client area whose frame, with these margins, has its outer corner
// at `frameCorner`.
QPoint ClientOriginForFrame(QPoint frameCorner, const QMargins& frameMargins);

// The frame's margins around the client area of a top-level window, and its outer rectangle,
// as the window system last reported them (a widget's own frame geometry can lag behind); no
// margins before the window manager has framed it.
QMargins FrameMargins(const QWidget* window);
QRect FrameRect(const QWidget* window);

// Puts the outer corner of a top-level window's frame at `frameCorner`, keeping its size. A
// window not yet shown gets the point as its frame's place, which the window manager keeps
// when it adds the frame; a shown one is moved by its frame's margins.
void PlaceWindowFrame(QWidget* window, QPoint frameCorner);

// The window system's pixels, in which it places windows, from Qt's device-independent ones on
// the window's screen, and back; the same unless the desktop is scaled (QT_SCALE_FACTOR, or a
// font dpi above 96). As Qt maps them, a screen's corner keeps its place.
QPoint ToWindowSystemPixels(const QWidget* window, QPoint point);
QPoint FromWindowSystemPixels(const QWidget* window, QPoint pixels);
QSize ToWindowSystemPixels(const QWidget* window, QSize size);
QSize FromWindowSystemPixels(const QWidget* window, QSize pixels);

}  // namespace ui
