#pragma once

#include "resources/ResourceIds.h"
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
// Empty for a number that is not in the string table.
std::string LoadString(int id);
// Null pixmap / icon for a number that is not among the resources.
QPixmap LoadBitmap(int id);
QIcon LoadIcon(int id);

// Every template and every string number, for callers that walk them all.
std::span<const ui::DialogTemplate* const> AllDialogs();
std::span<const int> AllStringIds();

}  // namespace resources
