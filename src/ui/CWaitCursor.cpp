/*
 * Pushes a wait cursor onto Qt's override stack and pops it on destruction, so objects can nest.
 */
#include "ui/CWaitCursor.h"

#include <QApplication>
#include <QCursor>

namespace ui {

CWaitCursor::CWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

CWaitCursor::~CWaitCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace ui
