#pragma once

#include <QWidget>

namespace testing_support {

// The control that Tab moves to from `control`: the next enabled one in the window's focus
// chain that takes focus from the keyboard.
inline QWidget* NextTabStop(QWidget* control) {
    for (QWidget* next = control->nextInFocusChain(); next != control;
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isEnabled()) return next;
    }
    return nullptr;
}

}  // namespace testing_support
