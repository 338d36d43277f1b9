#pragma once

#include <string>
#include <string_view>

// The process's message box, as code below the dialog toolkit sees it. The store and the vCard
// readers show their messages through it without depending on Qt; the dialog toolkit installs
// the implementation that shows real boxes, and tests install one that records and answers.
namespace platform {

// Buttons and icons, combined with | as the flags of a message box.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};

// The button that closed a box.
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest {
    // The window that owns the box, as the toolkit knows it; null for a box without owner.
    const void* owner = nullptr;
    std::string text;
    // Empty asks for the application's title, as the framework's application message box does.
    std::string caption;
    unsigned flags = MB_OK;
};

class MessageBoxService {
  public:
    virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;

  protected:
    ~MessageBoxService() = default;
};

// An error that says how the box reporting it looks; its text is the exception's message.
class BoxedError {
  public:
    virtual ~BoxedError() = default;
    virtual std::string Caption() const = 0;
    virtual unsigned Flags() const = 0;
};

// The name of the application object's property (a Qt dynamic property) that says no person can
// answer (a host run by a script, or without a display). The host sets it; the dialog toolkit,
// in the module too, reads it through the one application object of the process.
inline constexpr const char* kUnattendedProperty = "velmoraUnattended";

// A box where no person can answer it: the one line "PROGRAM: CAPTION: TEXT" that is written
// to standard error instead, line breaks turned into blanks; "PROGRAM: TEXT" when the caption
// is empty or the program's name.
std::string UnattendedLine(std::string_view program, std::string_view caption,
                           std::string_view text);
// The button that answers a box nobody can press: its first, as the platform's default.
int DefaultButton(unsigned flags);

// Installs the service that shows boxes from now on; null restores the fallback, which writes
// the box's unattended line to standard error and answers the default button. Answers the
// service that was installed.
MessageBoxService* SetMessageBoxService(MessageBoxService* service);

// Shows a box through the installed service and answers the button that closed it.
int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags,
                   const void* owner = nullptr);

}  // namespace platform
