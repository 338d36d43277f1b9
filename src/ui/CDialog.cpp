/*
 * Runs a dialog's window from creation to destruction and routes its events to the virtual
 * handlers. DoModal and CreateChildWindow make the window, BuildControls fits it with timers, a
 * task handle, controls and an event filter, and InitDialog then calls OnInitDialog. Events pass
 * through the Dispatch functions, which run the handler inside RunCommandSafely. DestroyWindow
 * takes the window down again, after which the same object can build a new one. A null m_window
 * means there is no window, and the functions that need one then do nothing or answer null, zero
 * or false.
 */
#include "ui/CDialog.h"

#include "ui/ApplicationServices.h"
#include "ui/CDataExchange.h"
#include "ui/DialogFocus.h"
#include "ui/DialogWindow.h"
#include "ui/Notifications.h"
#include "ui/PlainText.h"
#include "ui/QuietUpdate.h"
#include "ui/TemplateControls.h"
#include "ui/UiThread.h"
#include "ui/WindowTimers.h"

#include <QDialog>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace ui {
namespace {

// Keeps only URLs that name local files, so a drag of web links alone gives an empty list, which
// the event filter leaves unhandled.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

// The events of a dialog's window that belong to the dialog object: file drops, and Enter that
// reached the window (it presses the window's default button).
class WindowEvents final : public QObject {
  public:
    // The window is the filter's parent, so Qt deletes the filter together with it.
    WindowEvents(CDialog* dialog, QWidget* window) : QObject(window), m_dialog(dialog) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // Qt's drag-enter and drag-move events both derive from QDropEvent, so one cast
                // serves both.
                auto* drag = static_cast<QDropEvent*>(event);
                if (!m_dialog->AcceptsFiles() || LocalFiles(drag->mimeData()).empty()) return false;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const std::vector<std::string> paths = LocalFiles(drop->mimeData());
                if (!m_dialog->AcceptsFiles() || paths.empty()) return false;
                drop->acceptProposedAction();
                m_dialog->DispatchDropFiles(paths);
                return true;
            }
            case QEvent::KeyPress:
                return PressDefaultButton(static_cast<QWidget*>(watched),
                                          static_cast<QKeyEvent*>(event));
            default:
                return false;
        }
    }

  private:
    // Stops at the first visible default button and answers true even if that button is disabled,
    // so the key is used up without a click. This runs ahead of the window's own key handling, so
    // QDialog does not act on the same Enter.
    static bool PressDefaultButton(QWidget* window, QKeyEvent* key) {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Enter on the keypad carries KeypadModifier, so that flag is masked out. Enter with Ctrl,
        // Shift or Alt is not treated as a press of the default button.
        if ((key->modifiers() & ~Qt::KeypadModifier) != 0) return false;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible()) {
                if (button->isEnabled()) button->click();
                return true;
            }
        }
        return false;
    }

    CDialog* m_dialog;
};

// A window that takes files takes them over all of its area: its edit boxes would otherwise
// take a dropped file's name as text, which the platform's edit controls do not.
void AcceptDropsOn(QWidget* window, bool accept) {
    window->setAcceptDrops(accept);
    if (!accept) return;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) edit->setAcceptDrops(false);
    for (QPlainTextEdit* edit : window->findChildren<QPlainTextEdit*>()) {
        edit->setAcceptDrops(false);
        // The viewport is the widget under the mouse in a scrolling edit, so it has to refuse
        // drops as well as the edit itself.
        edit->viewport()->setAcceptDrops(false);
    }
}

// The window of a modal dialog: closing it (Escape, the close box) is the Cancel command.
class ModalWindow final : public QDialog {
  public:
    ModalWindow(CDialog* dialog, QWidget* parent) : QDialog(parent), m_dialog(dialog) {}
    // Only sends the command: the window stays open until a handler calls EndDialog, so an
    // overridden OnCancel can keep it open.
    void reject() override { m_dialog->DispatchCommand(IDCANCEL, BN_CLICKED); }
    void accept() override { m_dialog->DispatchCommand(IDOK, BN_CLICKED); }
    // Goes straight to QDialog::done. Ending through accept or reject would send the command
    // again, and OnOK or OnCancel would call back here without end.
    void Finish(int result) { QDialog::done(result); }

  private:
    CDialog* m_dialog;
};

}  // namespace

// Only a reference to the template is kept, so the template must outlive the dialog object.
CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : m_template(dialogTemplate), m_parent(parent) {
    AssertUserInterfaceThread();
}

// The derived part of the object is already gone here, so a window still open gets the base
// OnDestroy and not an override.
CDialog::~CDialog() { DestroyWindow(); }

QWidget* CDialog::GetDlgItem(int id) const {
    if (!m_window) return nullptr;
    // Controls are found by object name: id 1001 is looked up as "ctl1001", at any depth below the
    // window.
    return m_window->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id));
}

void CDialog::BuildControls(QWidget* window) {
    AssertUserInterfaceThread();
    // Set before the controls are made, because GetDlgItem and the handlers below work through
    // m_window.
    m_window = window;
    m_timers = std::make_unique<WindowTimers>(
        window, [this](int id) { RunCommandSafely(m_window, [&] { OnTimer(id); }); });
    TaskTarget tasks = TaskTarget::CreateFor(
        window, [this](const std::function<void()>& task) { RunCommandSafely(m_window, task); });
    {
        // The handle is built before the lock is taken, so other threads wait only for the move.
        const std::lock_guard lock(m_taskMutex);
        m_tasks = std::move(tasks);
    }
    ControlHandlers handlers;
    handlers.command = [this](int id, int code) { DispatchCommand(id, code); };
    handlers.notify = [this](int id, const NMLISTVIEW& info) { DispatchNotify(id, info); };
    handlers.contextMenu = [this](QWidget* control, QPoint pos) {
        DispatchContextMenu(control, pos);
    };
    CreateTemplateControls(m_template, window, handlers);
    window->installEventFilter(new WindowEvents(this, window));
    // Has to follow the creation of the controls, since it searches the window for edit boxes. A
    // DragAcceptFiles call made before the window existed takes effect here.
    AcceptDropsOn(window, m_acceptFiles);
}

void CDialog::InitDialog() {
    // If OnInitDialog throws, the assignment below does not happen and the answer stays true,
    // rather than keeping the one from an earlier window.
    m_initAnswer = true;
    RunCommandSafely(m_window, [this] { m_initAnswer = OnInitDialog(); });
}

int CDialog::DoModal() {
    auto* window = new ModalWindow(this, m_parent != nullptr ? m_parent : DefaultOwner());
    SetDialogDecorations(window);
    SetPlainWindowTitle(window, QString::fromUtf8(m_template.caption.data(),
                                                  static_cast<int>(m_template.caption.size())));
    m_modal = window;
    BuildControls(window);
    InitDialog();
    if (m_initAnswer) FocusFirstTabStop(window);
    const int result = window->exec();
    // exec only hides the window when it ends, so the window is destroyed here, after the result
    // has been saved.
    DestroyWindow();
    return result;
}

void CDialog::EndDialog(int result) {
    // m_modal is set only by DoModal, so for a child window this does nothing.
    if (auto* window = dynamic_cast<ModalWindow*>(m_modal.data())) window->Finish(result);
}

QWidget* CDialog::CreateChildWindow(QWidget* parent) {
    // A second call hands back the existing window and does not run OnInitDialog again.
    if (m_window) return m_window;
    auto* window = new QWidget(parent);
    BuildControls(window);
    window->move(0, 0);
    window->show();
    InitDialog();
    return window;
}

// OnDestroy runs first, while the controls can still be read. Then the timers go, and the task
// handle is replaced under the lock so that PostTask no longer picks up the old window. The window
// itself is deleted last. A call without a window does nothing.
void CDialog::DestroyWindow() {
    if (!m_window) return;
    RunCommandSafely(m_window, [this] { OnDestroy(); });
    m_timers.reset();
    {
        const std::lock_guard lock(m_taskMutex);
        m_tasks = TaskTarget();
    }
    delete m_window.data();
    m_window = nullptr;
    m_modal = nullptr;
}

bool CDialog::UpdateData(bool saveAndValidate) {
    AssertUserInterfaceThread();
    if (!m_window) return false;
    // Reading passes null here, so only writing names a window to keep quiet.
    const QuietUpdate quiet(saveAndValidate ? nullptr : m_window.data());
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (const CDataExchange::Failure&) {
        // Nothing is rolled back: fields read before the failing check keep their new values.
        // Exceptions of other types pass on to the caller.
        return false;
    }
    return true;
}

bool CDialog::SetTimer(int id, int milliseconds) {
    // The timers exist only while a window does, so a call before it is built answers false.
    return m_timers != nullptr && m_timers->Set(id, milliseconds);
}

bool CDialog::KillTimer(int id) { return m_timers != nullptr && m_timers->Kill(id); }

int CDialog::GetTimerInterval(int id) const {
    return m_timers != nullptr ? m_timers->Interval(id) : 0;
}

bool CDialog::FireTimer(int id) { return m_timers != nullptr && m_timers->Fire(id); }

void CDialog::PostCommand(int id, int notifyCode) {
    // OnCommand is called directly because the task target already runs its tasks inside
    // RunCommandSafely.
    PostTask([this, id, notifyCode] { OnCommand(id, notifyCode); });
}

void CDialog::PostTask(std::function<void()> task) { GetTaskTarget().Post(std::move(task)); }

TaskTarget CDialog::GetTaskTarget() const {
    const std::lock_guard lock(m_taskMutex);
    // Returns a copy made under the lock, so posting through it happens without holding the mutex.
    return m_tasks;
}

void CDialog::DragAcceptFiles(bool accept) {
    m_acceptFiles = accept;
    if (m_window) AcceptDropsOn(m_window, accept);
}

int CDialog::TrackPopupMenu(const PopupMenuTemplate& menu, QPoint globalPos, QWidget* owner,
                            std::span<const int> grayed) {
    QMenu popup(owner != nullptr ? owner : m_window.data());
    popup.setObjectName(QStringLiteral("popupMenu"));
    for (const MenuItemTemplate& item : menu.items) {
        // An item without text stands for a separator.
        if (item.text.empty()) {
            popup.addSeparator();
            continue;
        }
        QAction* action = popup.addAction(
            QString::fromUtf8(item.text.data(), static_cast<int>(item.text.size())));
        action->setData(item.command);
        action->setEnabled(std::find(grayed.begin(), grayed.end(), item.command) == grayed.end());
    }
    const QAction* chosen = popup.exec(globalPos);
    // The menu was closed without a choice, so no command is sent.
    if (chosen == nullptr) return 0;
    const int command = chosen->data().toInt();
    DispatchCommand(command, 0);
    return command;
}

void CDialog::DispatchCommand(int id, int notifyCode) {
    RunCommandSafely(m_window, [&] { OnCommand(id, notifyCode); });
}

void CDialog::DispatchNotify(int id, const NMLISTVIEW& info) {
    RunCommandSafely(m_window, [&] { OnNotify(id, info); });
}

void CDialog::DispatchContextMenu(QWidget* control, QPoint globalPos) {
    RunCommandSafely(m_window, [&] { OnContextMenu(control, globalPos); });
}

void CDialog::DispatchDropFiles(const std::vector<std::string>& paths) {
    RunCommandSafely(m_window, [&] { OnDropFiles(paths); });
}

bool CDialog::OnInitDialog() {
    // Writes the fields as they stand now, so an override should fill them before it calls the
    // base.
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::OnCommand(int id, int notifyCode) {
    // Other notification codes from the OK and Cancel buttons are left unhandled.
    if (notifyCode != BN_CLICKED) return false;
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool CDialog::OnNotify(int, const NMLISTVIEW&) { return false; }

void CDialog::OnContextMenu(QWidget*, QPoint) {}

void CDialog::OnDropFiles(const std::vector<std::string>&) {}

void CDialog::OnTimer(int) {}

void CDialog::OnOK() {
    // A failed check leaves the dialog open for the user to correct the entry.
    if (UpdateData(true)) EndDialog(IDOK);
}

// Ends without UpdateData, so edits still in the controls do not reach the fields.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnDestroy() {}

}  // namespace ui
