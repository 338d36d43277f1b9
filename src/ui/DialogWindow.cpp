/*
 * Finds an owner for a new window and sets a dialog's title bar.
 */
#include "ui/DialogWindow.h"

#include <QApplication>
#include <QWidget>

namespace ui {

QWidget* DefaultOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

void SetDialogDecorations(QWidget* window) {
    // Replaces all earlier flags; CustomizeWindowHint turns off the default decorations, leaving
    // those named.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

}  // namespace ui
