#include "ui/QuietUpdate.h"

#include "ui/UiThread.h"

#include <QHash>

namespace ui {
namespace {

// The open scopes of each template window, kept here rather than as a property of the window:
// every programmatic setter opens a scope, and looking a property up by its name costs more than
// adding an item to a list, which a large book does a hundred thousand times in a row. The
// pointer tells a live window from a new object at the address of one that has gone.
struct Depth {
    QPointer<QWidget> window;
    int scopes = 0;
};

QHash<const QWidget*, Depth>& Depths() {
    static QHash<const QWidget*, Depth> depths;
    return depths;
}

Depth* DepthOf(const QWidget* window) {
    auto found = Depths().find(window);
    if (found == Depths().end()) return nullptr;
    return found->window == window ? &*found : nullptr;
}

// The template window holding `widget`: controls are its direct children.
QWidget* TemplateWindowOf(const QWidget* widget) {
    for (auto* w = const_cast<QWidget*>(widget); w != nullptr; w = w->parentWidget()) {
        if (DepthOf(w) != nullptr) return w;
    }
    return nullptr;
}

}  // namespace

QuietUpdate::QuietUpdate(QWidget* widget) : m_window(TemplateWindowOf(widget)) {
    AssertUserInterfaceThread();
    if (m_window) ++DepthOf(m_window)->scopes;
}

QuietUpdate::~QuietUpdate() {
    if (!m_window) return;
    if (Depth* depth = DepthOf(m_window)) --depth->scopes;
}

void QuietUpdate::MarkWindow(QWidget* window) {
    if (DepthOf(window) != nullptr) return;
    // Windows that have gone leave their entries; drop them here, so the table holds about as
    // many entries as there are windows.
    Depths().removeIf([](const auto& entry) { return entry.value().window.isNull(); });
    Depths().insert(window, Depth{window, 0});
}

bool QuietUpdate::IsActive(const QWidget* widget) {
    const QWidget* window = TemplateWindowOf(widget);
    return window != nullptr && DepthOf(window)->scopes > 0;
}

}  // namespace ui
