#pragma once

#include <QIcon>
#include <QPixmap>

// Pictures that templates name by number (icon and bitmap statics, bitmap buttons). The
// resources library installs its loaders; without them a template shows no picture.
namespace ui {

using BitmapLoader = QPixmap (*)(int id);
using IconLoader = QIcon (*)(int id);

void SetImageLoaders(BitmapLoader bitmaps, IconLoader icons);
QPixmap LoadTemplateBitmap(int id);
QIcon LoadTemplateIcon(int id);

}  // namespace ui
