#pragma once

class QWidget;

namespace ui {

// The first control of a dialog's window that Tab reaches (enabled, shown within the window,
// taking keyboard focus), in the window's tab order; null when it has none.
QWidget* FirstTabStop(QWidget* window);

// Gives the first tab stop the focus, as a dialog or page does when it opens; the window need
// not be on the screen yet (the control gets the focus when its window is activated).
void FocusFirstTabStop(QWidget* window);

}  // namespace ui
