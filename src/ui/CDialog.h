#pragma once

#include "ui/CListView.h"
#include "ui/DialogTemplate.h"
#include "ui/TaskTarget.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class QDialog;

namespace ui {

class CDataExchange;
class WindowTimers;

// A dialog made from a template. The object lives on while its window (the template's widgets)
// comes and goes: a modal dialog's window exists during DoModal, a property page's while its
// sheet shows it. Everything the window's controls report reaches the virtual handlers below;
// an exception that escapes a handler is shown in the standard error box.
//
// User-interface thread only (debug builds check it), except PostTask and the TaskTarget
// handles, which any thread may use to hand results back to the window.
class CDialog {
  public:
    explicit CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Shows the dialog modally; answers the result given to EndDialog (IDOK, IDCANCEL, ...).
    virtual int DoModal();
    void EndDialog(int result);

    const DialogTemplate& GetTemplate() const { return m_template; }
    // The window, null while there is none.
    QWidget* GetWindow() const { return m_window; }
    // The control with the id, null when there is no window or no such control.
    QWidget* GetDlgItem(int id) const;

    // Writes the fields into the controls (false) or reads and checks them (true); answers
    // false when a check failed. Writing is a quiet update: the controls' notifications do not
    // reach the handlers meanwhile (see QuietUpdate).
    bool UpdateData(bool saveAndValidate = true);

    // A repeating timer on the window, one per id; ends with KillTimer or with the window.
    // Setting an id that is set restarts it with the new interval. OnTimer receives the id.
    bool SetTimer(int id, int milliseconds);
    bool KillTimer(int id);
    // The interval of a set timer, 0 when the id is not set (or there is no window).
    int GetTimerInterval(int id) const;
    // Runs OnTimer for a set timer now, as if it had elapsed; false when it is not set. Tests
    // drive timers with it instead of waiting.
    bool FireTimer(int id);

    // Queues a task for the current window, run later on the user-interface thread while that
    // window exists; dropped when there is no window or it is destroyed first. Any thread may
    // call PostTask, but a worker that may outlive the dialog object keeps a TaskTarget instead.
    void PostTask(std::function<void()> task);
    // PostTask of OnCommand(id, notifyCode).
    void PostCommand(int id, int notifyCode = 0);
    // The handle of the current window (a handle to no window when there is none). A worker
    // started for this showing posts its results through it; they never reach a later one.
    TaskTarget GetTaskTarget() const;

    // Accepts files dragged from the desktop onto the window (OnDropFiles).
    void DragAcceptFiles(bool accept = true);

    // Shows a pop-up menu at a screen point, owned by `owner` (default: the window), and
    // passes the chosen item's command to OnCommand. Answers the command, 0 when none. The
    // items whose commands are in `grayed` are shown and cannot be chosen.
    int TrackPopupMenu(const PopupMenuTemplate& menu, QPoint globalPos, QWidget* owner = nullptr,
                       std::span<const int> grayed = {});

    // Entry points through which the window's events reach the handlers, errors reported.
    void DispatchCommand(int id, int notifyCode);
    void DispatchNotify(int id, const NMLISTVIEW& info);
    void DispatchContextMenu(QWidget* control, QPoint globalPos);
    void DispatchDropFiles(const std::vector<std::string>& paths);
    bool AcceptsFiles() const { return m_acceptFiles; }

  protected:
    // Called once the window's controls exist; the base writes the fields into them. True
    // gives the focus to the first tab stop; false says the handler placed the focus itself.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    // Answers whether the command was handled. The base maps IDOK and IDCANCEL to OnOK and
    // OnCancel.
    virtual bool OnCommand(int id, int notifyCode);
    virtual bool OnNotify(int id, const NMLISTVIEW& info);
    virtual void OnContextMenu(QWidget* control, QPoint globalPos);
    virtual void OnDropFiles(const std::vector<std::string>& paths);
    virtual void OnTimer(int id);
    // The base reads the fields back and, when they pass, ends the dialog with IDOK.
    virtual void OnOK();
    virtual void OnCancel();
    // Called just before the window is destroyed.
    virtual void OnDestroy();

    // Builds the window as a child of `parent` (property pages) and runs OnInitDialog.
    QWidget* CreateChildWindow(QWidget* parent);
    void DestroyWindow();
    // What OnInitDialog answered for the current window.
    bool InitDialogAnswer() const { return m_initAnswer; }

  private:
    void BuildControls(QWidget* window);
    void InitDialog();

    const DialogTemplate& m_template;
    QWidget* m_parent;
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_modal;
    bool m_acceptFiles = false;
    bool m_initAnswer = true;
    std::unique_ptr<WindowTimers> m_timers;
    mutable std::mutex m_taskMutex;  // guards m_tasks, which PostTask reads from any thread
    TaskTarget m_tasks;
};

}  // namespace ui
