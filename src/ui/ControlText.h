#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

// The text of a control of any kind, as the platform's window text: a label's text, an edit's
// contents, a button's or group box's caption, a combo box's current text.
namespace ui {

std::string GetControlText(const QWidget* control);
void SetControlText(QWidget* control, const std::string& text);

// A template text without its mnemonic markers: "&Name" -> "Name", "&&" -> "&".
QString StripMnemonic(std::string_view text);

}  // namespace ui
