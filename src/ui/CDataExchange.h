#pragma once

#include <QWidget>

#include <stdexcept>
#include <string>

namespace ui {

class CDialog;
class CWnd;

// One exchange of a dialog's fields with its controls: writing the fields into the controls
// (saveAndValidate false) or reading them back and checking them (true). A failed check shows
// its message, puts the focus on the control and stops the exchange (UpdateData answers false).
class CDataExchange {
  public:
    // Thrown by Fail() to stop the exchange; UpdateData catches it.
    struct Failure : std::runtime_error {
        Failure() : std::runtime_error("data exchange failed") {}
    };

    CDataExchange(CDialog* dialog, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // The control with the id; remembered as the one a following check refers to.
    QWidget* PrepareCtrl(int id);
    QWidget* LastControl() const { return m_lastControl; }
    [[noreturn]] void Fail();

    const bool m_bSaveAndValidate;
    CDialog* const m_pDlgWnd;

  private:
    QWidget* m_lastControl = nullptr;
};

// Binds a control object to the control with the id.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// The text of an edit box or a static.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// A check box: BST_UNCHECKED or BST_CHECKED.
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_Check(CDataExchange* pDX, int id, bool& value);
// A combo box's text: read as shown; written by selecting the first item that begins with it
// (an editable combo box shows it as typed).
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);
// A combo box's selected index (-1: none).
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// At most `maxChars` characters in the text just exchanged: writing limits the edit box,
// reading a longer text fails with the standard too-long message.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars);

// The standard message of a failed length check.
std::string TooLongMessage(int maxChars);

}  // namespace ui
