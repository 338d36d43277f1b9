#include "platform/messagebox/MessageBox.h"

#include <cstdio>

namespace platform {
namespace {

class StandardErrorMessageBox final : public MessageBoxService {
  public:
    int ShowMessageBox(const MessageBoxRequest& request) override {
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return IDOK;
    }
};

StandardErrorMessageBox g_fallback;
MessageBoxService* g_service = &g_fallback;

}  // namespace

MessageBoxService* SetMessageBoxService(MessageBoxService* service) {
    MessageBoxService* previous = g_service;
    g_service = service != nullptr ? service : &g_fallback;
    return previous;
}

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags,
                   const void* owner) {
    return g_service->ShowMessageBox(
        MessageBoxRequest{owner, std::string(text), std::string(caption), flags});
}

}  // namespace platform
