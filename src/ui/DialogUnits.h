#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include <string_view>

namespace ui {

// The font a template names, on this desktop: the desktop's own dialog font (the application
// font), at its size for the classic 8 points and in proportion for other sizes. The faces the
// templates name are not on this desktop, and a face of their width would clip its texts.
QFont DialogFont(std::string_view faceName, int pointSize);

// The font's dialog base units as the dialog framework reckons them: the average width of the
// 52 letters A-Z and a-z, rounded, and the font's character height, in pixels.
QSize DialogBaseUnits(const QFont& font);

// Dialog units to pixels: x * baseX / 4 and y * baseY / 8, rounded like the platform's MulDiv.
QRect MapDialogRect(const QRect& dialogUnits, QSize baseUnits);
QSize MapDialogSize(int cx, int cy, QSize baseUnits);

// The pixels by which the marks over capitals (Ö, É, Ǘ, Vietnamese stacked marks such as Ẫ)
// reach above the font's ascent, which a text one line high is drawn from; 0 when they fit.
// Rows, labels and edit boxes leave this much more room above their text.
int AccentRoom(const QFont& font);

}  // namespace ui
