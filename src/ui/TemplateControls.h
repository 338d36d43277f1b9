#pragma once

#include "ui/CListView.h"
#include "ui/DialogTemplate.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>

namespace ui {

// Where the controls of a template window report what the user does.
struct ControlHandlers {
    std::function<void(int id, int notifyCode)> command;
    std::function<void(int id, const NMLISTVIEW& info)> notify;
    std::function<void(QWidget* control, QPoint globalPos)> contextMenu;
};

// Creates a template's controls as children of `window` at their pixel positions (from the
// template font's base units), names them ("ctl<id>"; unnumbered ones "label<n>", "icon<n>",
// "bitmap<n>", "group<n>" by their place in the template), gives each an accessible name and
// the template's tab order (Tab reaches the kTabStop controls; each kGroup starts a new group of
// radio buttons), and connects them to the handlers, which hear nothing during a QuietUpdate of
// the window. Answers the window's size.
QSize CreateTemplateControls(const DialogTemplate& dialog, QWidget* window,
                             const ControlHandlers& handlers);

// The pixel size of a template's window.
QSize TemplatePixelSize(const DialogTemplate& dialog);

}  // namespace ui
