#pragma once

#include "resources/ResourceIds.h"
#include "resources/StringTable.h"
#include "ui/DialogTemplate.h"

#include <QIcon>
#include <QPixmap>

#include <span>
#include <string>

// The module's resources by number: dialog templates, menus, strings, bitmaps and icons.
namespace resources {

// Null for a number that is not among the resources.
const ui::DialogTemplate* FindDialog(int id);
const ui::MenuTemplate* FindMenu(int id);
// Null pixmap / icon for a number that is not among the resources.
QPixmap LoadBitmap(int id);
QIcon LoadIcon(int id);

// Every template, for callers that walk them all.
std::span<const ui::DialogTemplate* const> AllDialogs();

}  // namespace resources
