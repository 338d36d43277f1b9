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

// The application object's property that says no person can answer (a host run by a script, or
// without a display): message boxes then become lines on standard error, answered with their
// default button. The host sets it; the module reads it through the shared application object.
inline constexpr const char* kUnattendedProperty = "velmoraUnattended";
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
