#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <string>

namespace ui {

// A control object of a dialog, bound to the control's widget while the dialog's window
// exists (DDX_Control or Attach). The object outlives the window; while unbound every
// operation does nothing and every query answers empty.
class CWnd {
  public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    void Attach(QWidget* widget) { m_widget = widget; }
    QWidget* GetWidget() const { return m_widget; }
    bool IsAttached() const { return !m_widget.isNull(); }

    int GetDlgCtrlID() const;
    void EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void SetFocus();
    QSize GetClientSize() const;

  protected:
    QPointer<QWidget> m_widget;
};

}  // namespace ui
