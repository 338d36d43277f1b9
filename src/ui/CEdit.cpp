/*
 * Works on an edit box by trying the attached widget as a QLineEdit and then, for selection and
 * insertion, as a QPlainTextEdit. With a widget of neither kind, SetSel and ReplaceSel do nothing.
 */
#include "ui/CEdit.h"

#include "ui/TextLimitValidator.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace ui {

void CEdit::LimitText(int characters) {
    TextLimitValidator::Apply(qobject_cast<QLineEdit*>(m_widget.data()), characters);
}

// A negative position means the end of the text, and one past the end is cut back to it. With five
// characters, (0, -1) selects all five and (2, 9) selects the last three.
void CEdit::SetSel(int start, int end) {
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data())) {
        const int length = edit->text().size();
        const int from = start < 0 ? length : qMin(start, length);
        const int to = end < 0 ? length : qMin(end, length);
        edit->setSelection(from, to - from);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget.data())) {
        QTextCursor cursor = plain->textCursor();
        const int length = plain->toPlainText().size();
        cursor.setPosition(start < 0 ? length : qMin(start, length));
        // KeepAnchor leaves the anchor at the start position, so the move selects the text
        // between.
        cursor.setPosition(end < 0 ? length : qMin(end, length), QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
}

void CEdit::ReplaceSel(const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data()))
        edit->insert(QString::fromStdString(text));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget.data()))
        plain->insertPlainText(QString::fromStdString(text));
}

}  // namespace ui
