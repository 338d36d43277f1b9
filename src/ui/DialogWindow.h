#pragma once

class QWidget;

namespace ui {

// The owner a new modal window takes when its creator names none: the modal window on top (a
// sheet opened from a sheet stacks over it), else the active window; null when there is none.
QWidget* DefaultOwner();

// A dialog's decorations: a title bar with the system menu and a close box, no minimise or
// maximise buttons. Call before the window is shown.
void SetDialogDecorations(QWidget* window);

}  // namespace ui
