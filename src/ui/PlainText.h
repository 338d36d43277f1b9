#pragma once

#include <QString>

class QPoint;
class QRect;
class QWidget;

// Texts shown exactly as they are, whatever they hold: the toolkit guesses rich text from the
// text itself wherever a format is not forced (a tooltip always guesses), and a window title
// takes "[*]" for its modified mark.
namespace ui {

// The tooltip's rich text that shows `text` literally: every character escaped, blanks kept,
// line breaks kept, nothing loaded.
QString PlainToolTipText(const QString& text);

// QToolTip::showText for a plain text; hides the tip for an empty one.
void ShowPlainToolTip(const QPoint& globalPos, const QString& text, QWidget* widget,
                      const QRect& area);

// Sets the window title `text` shows literally.
void SetPlainWindowTitle(QWidget* window, const QString& text);

}  // namespace ui
