/*
 * Chooses the control that gets a dialog's first focus and makes a focused push button answer
 * Enter. The choice comes from a walk along Qt's focus chain, the Enter key from an event filter
 * installed on the button.
 */
#include "ui/DialogFocus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace ui {
namespace {

// A child of its button, so it is deleted with it and the plain pointer does not outlive its
// target.
class FocusedButtonEnter final : public QObject {
  public:
    explicit FocusedButtonEnter(QPushButton* button) : QObject(button), m_button(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_button || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Enter on the keypad carries KeypadModifier, which is masked out; Ctrl+Enter and the like
        // pass through.
        if ((key->modifiers() & ~Qt::KeypadModifier) != 0) return false;
        if (m_button->isEnabled()) m_button->click();
        // Consumed even when the button is disabled, so the key does not go on to the window's
        // default button.
        return true;
    }

  private:
    QPushButton* m_button;
};

}  // namespace

QWidget* FirstTabStop(QWidget* window) {
    if (window == nullptr) return nullptr;
    // The chain is a ring that can also hold widgets outside this window, hence the ancestor test
    // and the stop on returning to the start.
    for (QWidget* next = window->nextInFocusChain(); next != window;
         next = next->nextInFocusChain()) {
        if (!window->isAncestorOf(next)) continue;
        if ((next->focusPolicy() & Qt::TabFocus) == 0 || !next->isEnabled()) continue;
        if (next->isVisibleTo(window)) return next;
    }
    return nullptr;
}

void FocusFirstTabStop(QWidget* window) {
    // As a Tab would: an edit box's text is selected, so what the user types replaces it.
    if (QWidget* first = FirstTabStop(window)) first->setFocus(Qt::TabFocusReason);
}

void PressOnEnterWhenFocused(QPushButton* button) {
    button->installEventFilter(new FocusedButtonEnter(button));
}

}  // namespace ui
