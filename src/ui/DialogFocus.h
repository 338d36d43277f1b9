#pragma once

class QPushButton;
class QWidget;

namespace ui {

// The first control of a dialog's window that Tab reaches (enabled, shown within the window,
// taking keyboard focus), in the window's tab order; null when it has none.
QWidget* FirstTabStop(QWidget* window);

// Gives the first tab stop the focus, as a dialog or page does when it opens; the window need
// not be on the screen yet (the control gets the focus when its window is activated).
void FocusFirstTabStop(QWidget* window);

// As in the platform's dialogs, a push button that has the focus is the default button while it
// has it: Enter (and Space, as ever) presses it, instead of the window's default button.
void PressOnEnterWhenFocused(QPushButton* button);

}  // namespace ui
