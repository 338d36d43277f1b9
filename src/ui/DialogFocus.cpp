#include "ui/DialogFocus.h"

#include <QWidget>

namespace ui {

QWidget* FirstTabStop(QWidget* window) {
    if (window == nullptr) return nullptr;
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

}  // namespace ui
