#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

class QDialog;
class QPushButton;
class QTabWidget;

namespace ui {

class CPropertyPage;

// Sheet header flags.
constexpr unsigned PSH_NOAPPLYNOW = 0x80;  // no Apply button

// Buttons for PressButton.
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;

// The object id of the Apply button ("ctl12321"); OK and Cancel are "ctl1" and "ctl2".
constexpr int ID_APPLY_NOW = 0x3021;

struct PROPSHEETHEADER {
    unsigned dwFlags = 0;
    int nStartPage = 0;
};

// A modal property sheet: tabs for its pages in the order they were added, with OK, Cancel and
// Apply below. The pages stay owned by the caller. DoModal creates the window; the start page's
// window is made at once, the others' when their tab is first shown; all are destroyed when the
// sheet closes.
class CPropertySheet {
  public:
    explicit CPropertySheet(std::string caption, QWidget* parent = nullptr, int selectPage = 0);
    virtual ~CPropertySheet();
    CPropertySheet(const CPropertySheet&) = delete;
    CPropertySheet& operator=(const CPropertySheet&) = delete;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;

    // Answers IDOK or IDCANCEL (or what EndDialog was given).
    virtual int DoModal();
    void EndDialog(int result);

    // The active page. Before the window exists the index is the start page.
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const;
    // Selects a page as though its tab were clicked (the page being left may refuse); without
    // a window it sets the start page. False for an index out of range.
    bool SetActivePage(int index);
    bool SetActivePage(CPropertyPage* page);

    // Presses a button as the user would; PSBTN_CANCEL closes the sheet even when Cancel is
    // disabled.
    void PressButton(int button);
    // OK reads "Close", Cancel is disabled, until the window closes; Escape and the title bar's
    // close then close the sheet as Close does.
    void CancelToClose();
    void SetModified(bool changed);

    void SetTitle(const std::string& caption);

    bool IsWindowShown() const;
    // The window, null while not shown.
    QWidget* GetWindow() const;
    // The window's outer rectangle in the window system's pixels; empty without a window. Where
    // the user has not moved it since MoveWindow, its corner is the one MoveWindow was given,
    // even where a scaled desktop cannot place a window at every pixel.
    QRect GetWindowRect() const;
    // Moves and sizes the window's outer rectangle, in the window system's pixels.
    void MoveWindow(const QRect& rect);

    PROPSHEETHEADER m_psh;

  protected:
    // Each time the window is about to be shown, its pages made and its size set.
    virtual void OnShowWindow(bool show);
    // Just before the window closes, while it still has its place and active page.
    virtual void OnDestroy();

  private:
    class Window;
    void BuildWindow();
    void ShowPage(int index);
    // Asks the active page, if its window exists, whether it may be left (OnKillActive).
    bool ActivePageAgreesToLeave();
    void OnTabChanged(int index);
    void PressOk();
    bool Apply();
    void PressCancel(bool evenWhenDisabled);
    void CloseFromTitleBar();
    void WindowShown();
    void WindowClosing();

    std::string m_caption;
    QWidget* m_parent;
    std::vector<CPropertyPage*> m_pages;
    QPointer<QDialog> m_window;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    int m_active = -1;
    bool m_switching = false;
    bool m_closing = false;
    bool m_cancelToClose = false;
    // The corner MoveWindow was last given, and where Qt put the frame for it.
    QPoint m_placedCorner;
    QPoint m_placedFrame;
    bool m_placed = false;
};

}  // namespace ui
