/*
 * Copies values between a dialog's fields and its controls, in the direction fixed when the
 * exchange object is made. The DDX functions look their control up through PrepareCtrl, which
 * remembers it. For check boxes and combo boxes, a control that is missing or of another kind
 * leaves the field unchanged. DDV_MaxChars works on the remembered control, so it belongs directly
 * after the DDX call for the same field. A failed check leaves through Fail, which throws, so the
 * exchanges after it do not run.
 */
#include "ui/CDataExchange.h"

#include "platform/messagebox/MessageBox.h"
#include "platform/text/Utf8.h"
#include "ui/CButton.h"
#include "ui/CDialog.h"
#include "ui/CWnd.h"
#include "ui/ControlText.h"
#include "ui/TextLimitValidator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace ui {

QWidget* CDataExchange::PrepareCtrl(int id) {
    m_lastControl = m_pDlgWnd->GetDlgItem(id);
    return m_lastControl;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_lastControl != nullptr) {
        m_lastControl->setFocus(Qt::OtherFocusReason);
        // With the text selected, the user's next typing replaces the refused entry.
        if (auto* edit = qobject_cast<QLineEdit*>(m_lastControl)) edit->selectAll();
    }
    throw Failure();
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    control.Attach(pDX->PrepareCtrl(id));
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    QWidget* control = pDX->PrepareCtrl(id);
    if (control == nullptr) return;
    if (pDX->m_bSaveAndValidate)
        value = GetControlText(control);
    else
        SetControlText(control, value);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    auto* button = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(id));
    if (button == nullptr) return;
    if (pDX->m_bSaveAndValidate)
        value = button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    else
        button->setChecked(value == BST_CHECKED);
}

void DDX_Check(CDataExchange* pDX, int id, bool& value) {
    // The int overload works on a copy. If it finds no button, state keeps its starting value and
    // the field comes back unchanged.
    int state = value ? BST_CHECKED : BST_UNCHECKED;
    DDX_Check(pDX, id, state);
    value = state == BST_CHECKED;
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value) {
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (combo == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        value = combo->currentText().toStdString();
        return;
    }
    if (combo->isEditable()) {
        combo->setEditText(QString::fromStdString(value));
        return;
    }
    // The first match wins: with the items "Red" and "Red wine", the value "red" selects index 0.
    // Without a match this stays -1, which clears the selection.
    int found = -1;
    for (int i = 0; i < combo->count() && found < 0; ++i) {
        if (platform::text::StartsWithIgnoreCase(combo->itemText(i).toStdString(), value))
            found = i;
    }
    combo->setCurrentIndex(found);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (combo == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        index = combo->currentIndex();
        return;
    }
    // An index outside the list, such as 3 with three items, selects nothing.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

std::string TooLongMessage(int maxChars) {
    return "Please enter no more than " + std::to_string(maxChars) + " characters.";
}

void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars) {
    if (!pDX->m_bSaveAndValidate) {
        TextLimitValidator::Apply(qobject_cast<QLineEdit*>(pDX->LastControl()), maxChars);
        return;
    }
    // The limit itself still passes: with maxChars 10, ten characters are accepted and eleven
    // fail.
    if (platform::text::CharacterCount(value) <= static_cast<std::size_t>(maxChars)) return;
    // The message has to come before Fail, which does not return.
    platform::ShowMessageBox(TooLongMessage(maxChars), "",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION,
                             pDX->m_pDlgWnd->GetWindow());
    pDX->Fail();
}

}  // namespace ui
