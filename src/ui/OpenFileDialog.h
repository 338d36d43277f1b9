#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

constexpr unsigned OFN_HIDEREADONLY = 0x4;
constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;

struct OpenFileOptions {
    QWidget* owner = nullptr;
    unsigned flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    std::string defaultExtension;  // without the dot, added to a name typed without one
    std::string initialFileName;
    std::vector<std::pair<std::string, std::string>> filters;  // (text, "*.bmp;*.dib")
};

// The open-file dialog: answers the chosen path, or nothing when the user cancels.
std::optional<std::string> GetOpenFileName(const OpenFileOptions& options);

// Tests answer the dialog instead of a person: the hook, when set, is asked in its place.
using OpenFileHook = std::function<std::optional<std::string>(const OpenFileOptions&)>;
OpenFileHook SetOpenFileHook(OpenFileHook hook);

}  // namespace ui
