/*
 * Compares the calling thread with the one the application object lives in; without such an object
 * any thread passes.
 */
#include "ui/UiThread.h"

#include <QCoreApplication>
#include <QThread>

#include <cassert>

namespace ui {

bool IsUserInterfaceThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

void AssertUserInterfaceThread() { assert(IsUserInterfaceThread()); }

}  // namespace ui
