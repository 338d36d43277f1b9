/*
 * Runs a modal, tabbed dialog. DoModal builds the window, shows the start page and waits in exec;
 * buttons, keys and the title bar go through PressOk or PressCancel to EndDialog, whose call of
 * done ends the wait. Page windows are made by ShowPage on the first visit, so Apply and Cancel
 * pass over pages not yet visited. A non-null m_window means the sheet is showing, m_active is the
 * page last shown, and m_switching mutes OnTabChanged while the sheet itself moves the tab.
 */
#include "ui/CPropertySheet.h"

#include "ui/ApplicationServices.h"
#include "ui/CPropertyPage.h"
#include "ui/DialogFocus.h"
#include "ui/DialogWindow.h"
#include "ui/Notifications.h"
#include "ui/PlainText.h"
#include "ui/TemplateControls.h"
#include "ui/WindowPlacement.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

// The sheet's window: Enter presses the focused button, else OK; Escape, the close box and the
// window manager's close (Alt+F4) press Cancel, or Close once Cancel has become Close; the close
// notification reaches the sheet.
class CPropertySheet::Window final : public QDialog {
  public:
    Window(CPropertySheet* sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet) {}

    // WindowClosing runs before the base call, which hides the window, so OnDestroy can still read
    // its place and active page.
    void done(int result) override {
        m_sheet->WindowClosing();
        QDialog::done(result);
    }
    // The base is not called: Escape and the close box only ask, and the window stays open when a
    // page refuses.
    void reject() override { m_sheet->CloseFromTitleBar(); }
    // A native window made before the first show (a box shown during set-up makes its owner's)
    // is given up, so that the window manager frames the next one at the place given.
    void DropNativeWindowBeforeShow() {
        if (testAttribute(Qt::WA_WState_Created) && !isVisible()) destroy(true, true);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The keypad's Enter carries KeypadModifier, so that bit is masked out; with Shift or Ctrl
        // the key goes to QDialog.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == 0;
        if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // The key is used up even when OK is disabled, so QDialog does not go on to look for a
            // default button.
            if (m_sheet->m_ok->isEnabled()) m_sheet->PressOk();
            return;
        }
        QDialog::keyPressEvent(event);
    }

  private:
    CPropertySheet* m_sheet;
};

CPropertySheet::CPropertySheet(std::string caption, QWidget* parent, int selectPage)
    : m_caption(std::move(caption)), m_parent(parent) {
    m_psh.nStartPage = selectPage;
}

// The pages may already be gone (a derived sheet's members die first), so they are not
// touched here; their windows never outlive DoModal.
CPropertySheet::~CPropertySheet() { delete m_window.data(); }

void CPropertySheet::AddPage(CPropertyPage* page) {
    // A page has one window, so it can stand behind one tab only; a second adding is ignored. Add
    // pages before DoModal, as the tabs are made once in BuildWindow.
    if (page == nullptr || GetPageIndex(page) >= 0) return;
    page->m_sheet = this;
    m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)]
                                                : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

void CPropertySheet::BuildWindow() {
    auto* window = new Window(this, m_parent != nullptr ? m_parent : DefaultOwner());
    SetDialogDecorations(window);
    m_window = window;
    window->setObjectName(QStringLiteral("propertySheet"));
    SetPlainWindowTitle(window, QString::fromStdString(m_caption));

    // Width and height are maximized separately: pages of 300 x 200 and 250 x 260 give 300 x 260.
    // Every tab gets this size, so the sheet does not change size between pages.
    QSize largest(0, 0);
    for (CPropertyPage* page : m_pages)
        largest = largest.expandedTo(TemplatePixelSize(page->GetTemplate()));

    m_tabs = new QTabWidget(window);
    m_tabs->setObjectName(QStringLiteral("sheetTabs"));
    // Tab i holds an empty place for page i; ShowPage puts the page's window into it. The two
    // orders must stay the same.
    for (CPropertyPage* page : m_pages) {
        auto* place = new QWidget();
        place->setFixedSize(largest);
        m_tabs->addTab(place, QString::fromStdString(page->GetCaption()));
    }

    m_ok = new QPushButton(QStringLiteral("OK"), window);
    m_ok->setObjectName(QStringLiteral("ctl%1").arg(IDOK));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), window);
    m_cancel->setObjectName(QStringLiteral("ctl%1").arg(IDCANCEL));
    for (QPushButton* button : {m_ok, m_cancel}) {
        // Auto-default buttons take over the default role when focused; turned off, OK keeps it.
        button->setAutoDefault(false);
        PressOnEnterWhenFocused(button);
    }
    m_ok->setDefault(true);
    QObject::connect(m_ok, &QPushButton::clicked, window, [this] { PressOk(); });
    QObject::connect(m_cancel, &QPushButton::clicked, window, [this] { PressCancel(false); });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    // Stays null with PSH_NOAPPLYNOW, which SetModified and Apply test for.
    m_apply = nullptr;
    if ((m_psh.dwFlags & PSH_NOAPPLYNOW) == 0) {
        m_apply = new QPushButton(QStringLiteral("&Apply"), window);
        m_apply->setObjectName(QStringLiteral("ctl%1").arg(ID_APPLY_NOW));
        m_apply->setAutoDefault(false);
        PressOnEnterWhenFocused(m_apply);
        m_apply->setEnabled(false);
        QObject::connect(m_apply, &QPushButton::clicked, window, [this] { Apply(); });
        buttons->addWidget(m_apply);
    }
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    // No size constraint: the offscreen and some other platforms cannot take size hints.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    window->resize(layout->sizeHint());

    // Connected last, because adding the first tab already emits currentChanged(0); connected
    // earlier, that would show page 0 even when the sheet starts on another.
    QObject::connect(m_tabs, &QTabWidget::currentChanged, window,
                     [this](int index) { OnTabChanged(index); });
}

int CPropertySheet::DoModal() {
    if (m_window) return IDCANCEL;  // already showing
    m_closing = false;
    m_cancelToClose = false;
    m_placed = false;
    BuildWindow();
    // A start page out of range falls back to the first: 5 with three pages gives 0.
    const int start =
        m_psh.nStartPage >= 0 && m_psh.nStartPage < GetPageCount() ? m_psh.nStartPage : 0;
    m_active = -1;
    if (GetPageCount() > 0) {
        // Muted because a start other than 0 emits currentChanged, while a start of 0 emits
        // nothing. ShowPage is called directly, so both cases show the page exactly once.
        m_switching = true;
        m_tabs->setCurrentIndex(start);
        m_switching = false;
        ShowPage(start);
    }
    // The show notification comes before the window is on the screen, so that a place given
    // there is the frame's place before the window manager frames it.
    WindowShown();
    const int result = m_window->exec();
    // Page windows sit inside the tabs, so the pages give them up before deleting the sheet's
    // window would take them along.
    for (CPropertyPage* page : m_pages) page->DestroyWindow();
    delete m_window.data();
    m_window = nullptr;
    m_tabs = nullptr;
    m_ok = m_cancel = m_apply = nullptr;
    m_active = -1;
    return result;
}

// A page shown gets the focus on its first tab stop, unless its set-up placed the focus itself
// or the user is going through the tabs with the keyboard.
void CPropertySheet::ShowPage(int index) {
    CPropertyPage* page = GetPage(index);
    if (page == nullptr) return;
    // Set before the page's window is made, so that set-up code asking for the active page gets
    // this one.
    m_active = index;
    const bool made = page->GetWindow() == nullptr;
    page->CreatePageWindow(m_tabs->widget(index));
    RunCommandSafely(page->GetWindow(), [page] { page->OnSetActive(); });
    // The set-up's answer about the focus counts only on the visit that made the window.
    if (made && !page->InitDialogAnswer()) return;
    if (m_tabs->tabBar()->hasFocus()) return;
    FocusFirstTabStop(page->GetWindow());
}

bool CPropertySheet::ActivePageAgreesToLeave() {
    CPropertyPage* active = GetPage(m_active);
    // With no page shown yet there is nobody to ask, so the first page may come in.
    if (active == nullptr || active->GetWindow() == nullptr) return true;
    // A page whose leave handler fails is kept, as one that refuses.
    bool leave = false;
    RunCommandSafely(active->GetWindow(), [&] { leave = active->OnKillActive(); });
    return leave;
}

void CPropertySheet::OnTabChanged(int index) {
    if (m_switching || index == m_active) return;
    // The tab has already moved when this runs, so a refusal is undone by moving it back. With
    // page 0 active and tab 2 clicked, a refusal returns the tab to 0 and page 2 is not shown.
    if (!ActivePageAgreesToLeave()) {
        m_switching = true;
        m_tabs->setCurrentIndex(m_active);
        m_switching = false;
        return;
    }
    ShowPage(index);
}

bool CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) return false;
    // Without a window no page can refuse, so the choice is simply stored for the next DoModal.
    if (!m_window) {
        m_psh.nStartPage = index;
        return true;
    }
    m_tabs->setCurrentIndex(index);
    // The signal is delivered within setCurrentIndex, so m_active already tells whether the old
    // page agreed to leave.
    return m_active == index;
}

bool CPropertySheet::SetActivePage(CPropertyPage* page) {
    // A null page or one not in this sheet has index -1, which the other overload refuses.
    return SetActivePage(GetPageIndex(page));
}

// Without a window the start page is answered as stored, even out of range; GetActivePage then
// answers null.
int CPropertySheet::GetActiveIndex() const { return m_window ? m_active : m_psh.nStartPage; }

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

void CPropertySheet::PressButton(int button) {
    if (!m_window) return;
    switch (button) {
        case PSBTN_OK:
            PressOk();
            break;
        case PSBTN_APPLYNOW:
            Apply();
            break;
        case PSBTN_CANCEL:
            PressCancel(true);
            break;
        default:
            break;
    }
}

bool CPropertySheet::Apply() {
    // The active page's OnKillActive runs although the page stays, since the base reads the
    // controls into the fields there. Other visited pages did this when they were left.
    if (!ActivePageAgreesToLeave()) return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        if (page->GetWindow() == nullptr) continue;
        // Starts as false, so a handler that fails before answering counts as a refusal.
        bool applied = false;
        RunCommandSafely(page->GetWindow(), [&] { applied = page->OnApply(); });
        if (!applied) {
            // Pages are asked in tab order and earlier ones have already applied: if page 1 of 0
            // to 2 refuses, 0 is applied, 2 is not asked and tab 1 comes forward. The move asks
            // the active page once more whether it may be left.
            if (i != m_active) SetActivePage(i);
            return false;
        }
    }
    if (m_apply != nullptr) m_apply->setEnabled(false);
    return true;
}

void CPropertySheet::PressOk() {
    if (Apply()) EndDialog(IDOK);
}

void CPropertySheet::PressCancel(bool evenWhenDisabled) {
    if (!m_window || (!evenWhenDisabled && !m_cancel->isEnabled())) return;
    // Pages are told, not asked: OnKillActive is not called, so no page can hold up a cancel.
    for (CPropertyPage* page : m_pages) {
        if (page->GetWindow() != nullptr)
            RunCommandSafely(page->GetWindow(), [page] { page->OnReset(); });
    }
    EndDialog(IDCANCEL);
}

void CPropertySheet::CloseFromTitleBar() {
    // Once Cancel is disabled, PressCancel(false) would return at once and Escape would do
    // nothing, so closing goes by way of OK, where a page can still refuse.
    if (m_cancelToClose)
        PressOk();
    else
        PressCancel(false);
}

void CPropertySheet::EndDialog(int result) {
    // This hides the window and ends exec; the object itself lives until DoModal deletes it.
    if (m_window) m_window->done(result);
}

void CPropertySheet::CancelToClose() {
    // Nothing is remembered without a window, and DoModal starts each showing with Cancel enabled.
    if (!m_window) return;
    m_ok->setText(QStringLiteral("Close"));
    m_cancel->setEnabled(false);
    m_cancelToClose = true;
}

void CPropertySheet::SetModified(bool changed) {
    if (m_apply != nullptr) m_apply->setEnabled(changed);
}

void CPropertySheet::SetTitle(const std::string& caption) {
    m_caption = caption;
    if (m_window) SetPlainWindowTitle(m_window, QString::fromStdString(caption));
}

bool CPropertySheet::IsWindowShown() const { return m_window && m_window->isVisible(); }

QWidget* CPropertySheet::GetWindow() const { return m_window.data(); }

QRect CPropertySheet::GetWindowRect() const {
    if (!m_window) return QRect();
    const QRect frame = FrameRect(m_window);
    const QSize size = ToWindowSystemPixels(m_window, frame.size());
    // Converting the corner back can miss the pixel asked for: at twofold scaling 101 is 50.5 in
    // Qt's units, and whole units give 100 or 102. While the frame is still where MoveWindow put
    // it, the corner it was given is answered instead.
    if (m_placed && frame.topLeft() == m_placedFrame) return QRect(m_placedCorner, size);
    return QRect(ToWindowSystemPixels(m_window, frame.topLeft()), size);
}

void CPropertySheet::MoveWindow(const QRect& rect) {
    if (!m_window) return;
    const QRect frame = FrameRect(m_window);
    const QSize size = FromWindowSystemPixels(m_window, rect.size());
    // resize takes the size without the frame, so the frame's share is subtracted: with a frame of
    // 420 x 330 around 400 x 300, a wanted 500 x 400 becomes 480 x 370.
    if (size != frame.size()) m_window->resize(size - (frame.size() - m_window->size()));
    // The cast holds because BuildWindow alone fills m_window, with a Window. The call must come
    // before the placing, which is meant for the native window made next.
    static_cast<Window*>(m_window.data())->DropNativeWindowBeforeShow();
    const QPoint corner = FromWindowSystemPixels(m_window, rect.topLeft());
    PlaceWindowFrame(m_window, corner);
    m_placedCorner = rect.topLeft();
    // The corner asked for, not one read back: if the window ends up elsewhere, the comparison in
    // GetWindowRect fails and the real place is reported.
    m_placedFrame = corner;
    m_placed = true;
    m_window->update();
}

void CPropertySheet::WindowShown() {
    RunCommandSafely(m_window, [this] { OnShowWindow(true); });
}

void CPropertySheet::WindowClosing() {
    // The flag is set before OnDestroy runs, so OnDestroy is called once per showing even if it
    // calls EndDialog itself.
    if (m_closing) return;
    m_closing = true;
    RunCommandSafely(m_window, [this] { OnDestroy(); });
}

void CPropertySheet::OnShowWindow(bool) {}

void CPropertySheet::OnDestroy() {}

}  // namespace ui
