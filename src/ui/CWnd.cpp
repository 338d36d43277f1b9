/*
 * Forwards window operations to the bound widget. The binding is a QPointer, which turns null when
 * Qt destroys the widget, so the test in front of each use also covers a window that has closed.
 * Window text goes through the ControlText functions, which test for null themselves.
 */
#include "ui/CWnd.h"

#include "ui/ControlText.h"

#include <QAbstractScrollArea>
#include <QFrame>

namespace ui {

int CWnd::GetDlgCtrlID() const {
    if (!m_widget) return 0;
    const QString name = m_widget->objectName();
    // "ctl1005" gives 1005; a rest that is no number gives 0, as does a missing widget.
    return name.startsWith(QLatin1String("ctl")) ? name.mid(3).toInt() : 0;
}

void CWnd::EnableWindow(bool enable) {
    if (m_widget) m_widget->setEnabled(enable);
}

bool CWnd::IsWindowEnabled() const { return m_widget && m_widget->isEnabled(); }

void CWnd::ShowWindow(bool show) {
    if (m_widget) m_widget->setVisible(show);
}

bool CWnd::IsWindowVisible() const { return m_widget && m_widget->isVisible(); }

void CWnd::SetWindowText(const std::string& text) { SetControlText(m_widget, text); }

std::string CWnd::GetWindowText() const { return GetControlText(m_widget); }

void CWnd::SetFocus() {
    if (m_widget) m_widget->setFocus(Qt::OtherFocusReason);
}

QSize CWnd::GetClientSize() const {
    if (!m_widget) return {};
    // Tested before QFrame because a scroll area is a QFrame too, and its contents rectangle would
    // include the scroll bars.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_widget.data()))
        return area->viewport()->size();
    if (auto* frame = qobject_cast<QFrame*>(m_widget.data())) return frame->contentsRect().size();
    return m_widget->size();
}

}  // namespace ui
