/*
 * Keeps the process-wide title, beep hook and message box service, and turns exceptions that leave
 * a command into message boxes. RunCommandSafely is the outer layer: it catches everything and
 * passes it to one of the two report functions, which go through the installed service.
 */
#include "ui/ApplicationServices.h"

#include "platform/messagebox/MessageBox.h"
#include "ui/QtMessageBoxService.h"

#include <QApplication>

#include <utility>

namespace ui {
namespace {

// Built on first use, so it can be set from other static initializers whatever their order.
std::string& Title() {
    static std::string title;
    return title;
}

BeepHook& CurrentBeepHook() {
    static BeepHook hook;
    return hook;
}

}  // namespace

void InstallApplicationServices() {
    static QtMessageBoxService service;
    // Only the fallback is replaced, so a service that a test installed stays in place. The
    // fallback is found by asking for it: installing null selects it.
    platform::MessageBoxService* current = platform::SetMessageBoxService(nullptr);
    // Each call answers the service it replaces, so this one yields the fallback and puts the
    // former service back in the same step.
    platform::MessageBoxService* fallback = platform::SetMessageBoxService(current);
    if (current == fallback) platform::SetMessageBoxService(&service);
}

bool IsUnattended() {
    // With no application object the cast gives null, which counts as unattended and keeps the
    // property from being read through a null pointer.
    const QCoreApplication* app = QCoreApplication::instance();
    // Without a widget application no box can be shown, so nobody can answer one.
    return qobject_cast<const QApplication*>(app) == nullptr ||
           app->property(platform::kUnattendedProperty).toBool();
}

void SetApplicationTitle(const std::string& title) { Title() = title; }

std::string ApplicationTitle() {
    // An empty title counts as not set, and Qt's display name is used.
    if (!Title().empty()) return Title();
    const QString name = QApplication::applicationDisplayName();
    return name.toStdString();
}

void Beep() {
    if (CurrentBeepHook()) {
        CurrentBeepHook()();
        return;
    }
    QApplication::beep();
}

// Answers the former hook, so a caller can put it back later; an empty one restores the desktop's
// beep.
BeepHook SetBeepHook(BeepHook hook) { return std::exchange(CurrentBeepHook(), std::move(hook)); }

void ReportException(const std::exception& error, QWidget* owner) {
    // An exception that also is a BoxedError brings its own caption and flags; others get the
    // exclamation box.
    if (const auto* boxed = dynamic_cast<const platform::BoxedError*>(&error)) {
        platform::ShowMessageBox(error.what(), boxed->Caption(), boxed->Flags(), owner);
        return;
    }
    platform::ShowMessageBox(error.what(), "", platform::MB_OK | platform::MB_ICONEXCLAMATION,
                             owner);
}

void ReportUnknownException(QWidget* owner) {
    platform::ShowMessageBox("An unsupported operation was attempted.", "",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, owner);
}

bool RunCommandSafely(QWidget* owner, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& error) {
        ReportException(error, owner);
    } catch (...) {
        ReportUnknownException(owner);
    }
    return false;
}

}  // namespace ui
