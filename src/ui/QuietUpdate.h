#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

// "The program is changing this": while a scope lives, the controls of the template window
// it names change at the program's hand, and their notifications (commands to OnCommand,
// list-view notices to OnNotify) do not reach the dialog. UpdateData(false) and every
// programmatic setter of the control objects enter one; scopes nest. Made with any control of
// the window or the window itself; does nothing for a widget outside a template window.
// User-interface thread only.
class QuietUpdate {
  public:
    explicit QuietUpdate(QWidget* widget);
    ~QuietUpdate();
    QuietUpdate(const QuietUpdate&) = delete;
    QuietUpdate& operator=(const QuietUpdate&) = delete;

    // Makes `window` a template window, whose controls a scope can quiet.
    static void MarkWindow(QWidget* window);
    // Whether a scope is open on the template window of `widget`.
    static bool IsActive(const QWidget* widget);

  private:
    QPointer<QWidget> m_window;
};

}  // namespace ui
