#include "ui/QuietUpdate.h"

#include "ui/UiThread.h"

#include <QVariant>

namespace ui {
namespace {

constexpr const char* kQuietDepth = "velmoraQuietDepth";

// The template window holding `widget`: controls are its direct children.
QWidget* TemplateWindowOf(const QWidget* widget) {
    for (auto* w = const_cast<QWidget*>(widget); w != nullptr; w = w->parentWidget()) {
        if (w->property(kQuietDepth).isValid()) return w;
    }
    return nullptr;
}

void AddDepth(QWidget* window, int step) {
    window->setProperty(kQuietDepth, window->property(kQuietDepth).toInt() + step);
}

}  // namespace

QuietUpdate::QuietUpdate(QWidget* widget) : m_window(TemplateWindowOf(widget)) {
    AssertUserInterfaceThread();
    if (m_window) AddDepth(m_window, 1);
}

QuietUpdate::~QuietUpdate() {
    if (m_window) AddDepth(m_window, -1);
}

void QuietUpdate::MarkWindow(QWidget* window) {
    if (!window->property(kQuietDepth).isValid()) window->setProperty(kQuietDepth, 0);
}

bool QuietUpdate::IsActive(const QWidget* widget) {
    const QWidget* window = TemplateWindowOf(widget);
    return window != nullptr && window->property(kQuietDepth).toInt() > 0;
}

}  // namespace ui
