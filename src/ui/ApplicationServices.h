#pragma once

#include <QWidget>

#include <exception>
#include <functional>
#include <string>

// Process-wide services of the toolkit, each replaceable by tests.
namespace ui {

// Installs the message box service that shows real Qt boxes, unless another service (a
// test's) is already installed.
void InstallApplicationServices();

// No person can answer: the application object carries platform::kUnattendedProperty, or is
// no widget application.
bool IsUnattended();

// The title of boxes shown without a caption.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// The default beep. A hook, when set, is called instead of the desktop's beep.
void Beep();
using BeepHook = std::function<void()>;
BeepHook SetBeepHook(BeepHook hook);

// The framework's standard error box for an exception that ended a command: the exception's
// message in an exclamation box through the message box service.
void ReportException(const std::exception& error, QWidget* owner);
void ReportUnknownException(QWidget* owner);

// Runs a command handler and reports any exception that escapes it; answers false then.
bool RunCommandSafely(QWidget* owner, const std::function<void()>& command);

}  // namespace ui
