/*
 * Routes message boxes through one process-wide service pointer. Until another service is
 * installed, the pointer names a fallback that writes the box as one line to standard error and
 * answers at once with the default button.
 */
#include "platform/messagebox/MessageBox.h"

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

class StandardErrorMessageBox final : public MessageBoxService {
  public:
    int ShowMessageBox(const MessageBoxRequest& request) override {
        const std::string line =
            UnattendedLine(program_invocation_short_name, request.caption, request.text) + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        return DefaultButton(request.flags);
    }
};

void AppendOneLine(std::string& line, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // CR LF is one break.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // "a\r\nb" gives "a b", while "a\n\nb" keeps two blanks, one for each break.
            line += ' ';
        } else {
            line += text[i];
        }
    }
}

StandardErrorMessageBox g_fallback;
MessageBoxService* g_service = &g_fallback;

}  // namespace

std::string UnattendedLine(std::string_view program, std::string_view caption,
                           std::string_view text) {
    std::string line(program);
    line += ": ";
    // A caption that is empty or the program's own name would only repeat the prefix.
    if (!caption.empty() && caption != program) {
        AppendOneLine(line, caption);
        line += ": ";
    }
    AppendOneLine(line, text);
    return line;
}

int DefaultButton(unsigned flags) {
    // The low four bits hold the buttons; the icon bits above must be masked off first: MB_YESNO |
    // MB_ICONQUESTION is 0x24, which leaves 0x4 and answers IDYES.
    switch (flags & 0xFu) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        default:
            return IDOK;
    }
}

MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
    MessageBoxService* previous = g_service;
    // The service is not owned: it must outlive its installation. Handing the returned pointer
    // back restores the earlier state.
    g_service = service != nullptr ? service : &g_fallback;
    return previous;
}

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags,
                   const void* owner) {
    return g_service->ShowMessageBox(
        MessageBoxRequest{owner, std::string(text), std::string(caption), flags});
}

}  // namespace platform
