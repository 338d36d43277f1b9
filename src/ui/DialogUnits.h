#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include <string_view>

namespace ui {

// The font a template names, on this desktop: "MS Sans Serif" and the other classic dialog
// faces map to the desktop's sans-serif face at the template's point size.
QFont DialogFont(std::string_view faceName, int pointSize);

// The font's dialog base units: average character width and character height in pixels.
QSize DialogBaseUnits(const QFont& font);

// Dialog units to pixels: x * baseX / 4 and y * baseY / 8, rounded like the platform's MulDiv.
QRect MapDialogRect(const QRect& dialogUnits, QSize baseUnits);
QSize MapDialogSize(int cx, int cy, QSize baseUnits);

}  // namespace ui
